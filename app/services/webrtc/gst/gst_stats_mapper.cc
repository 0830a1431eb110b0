// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_stats_mapper.h"

#include <gst/webrtc/webrtc.h>

#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace vx::webrtc::gst {

namespace {

// map() compares these strings to choose its cases, so a changed spelling here has to be changed
// there too. A value outside the list becomes "unknown" and its report is still kept.
const char* typeName(GstWebRTCStatsType t) {
  switch (t) {
    case GST_WEBRTC_STATS_CODEC:
      return "codec";
    case GST_WEBRTC_STATS_INBOUND_RTP:
      return "inbound-rtp";
    case GST_WEBRTC_STATS_OUTBOUND_RTP:
      return "outbound-rtp";
    case GST_WEBRTC_STATS_REMOTE_INBOUND_RTP:
      return "remote-inbound-rtp";
    case GST_WEBRTC_STATS_REMOTE_OUTBOUND_RTP:
      return "remote-outbound-rtp";
    case GST_WEBRTC_STATS_CSRC:
      return "csrc";
    case GST_WEBRTC_STATS_PEER_CONNECTION:
      return "peer-connection";
    case GST_WEBRTC_STATS_DATA_CHANNEL:
      return "data-channel";
    case GST_WEBRTC_STATS_STREAM:
      return "stream";
    case GST_WEBRTC_STATS_TRANSPORT:
      return "transport";
    case GST_WEBRTC_STATS_CANDIDATE_PAIR:
      return "candidate-pair";
    case GST_WEBRTC_STATS_LOCAL_CANDIDATE:
      return "local-candidate";
    case GST_WEBRTC_STATS_REMOTE_CANDIDATE:
      return "remote-candidate";
    case GST_WEBRTC_STATS_CERTIFICATE:
      return "certificate";
  }
  return "unknown";
}

// Scalar values only; nested structures (webrtcbin's internal RTP source
// stats) carry nothing the standard names need.
std::optional<Json> toJson(const GValue* v) {
  // The type must match exactly. An empty optional makes the caller leave the field out, whereas a
  // null string is kept as a JSON null.
  const GType t = G_VALUE_TYPE(v);
  if (t == G_TYPE_STRING) {
    const char* s = g_value_get_string(v);
    return s ? Json(s) : Json(nullptr);
  }
  if (t == G_TYPE_BOOLEAN) return Json(static_cast<bool>(g_value_get_boolean(v)));
  if (t == G_TYPE_INT) return Json(g_value_get_int(v));
  if (t == G_TYPE_UINT) return Json(g_value_get_uint(v));
  if (t == G_TYPE_INT64) return Json(g_value_get_int64(v));
  if (t == G_TYPE_UINT64) return Json(g_value_get_uint64(v));
  if (t == G_TYPE_DOUBLE) return Json(g_value_get_double(v));
  if (t == G_TYPE_FLOAT) return Json(static_cast<double>(g_value_get_float(v)));
  // An enum becomes its nick, the short text registered with GLib. The class reference is held
  // until the nick has been copied into the Json; a number with no registered value yields no
  // field.
  if (G_TYPE_IS_ENUM(t)) {
    GEnumClass* cls = static_cast<GEnumClass*>(g_type_class_ref(t));
    GEnumValue* ev = g_enum_get_value(cls, g_value_get_enum(v));
    std::optional<Json> out;
    if (ev) out = Json(ev->value_nick);
    g_type_class_unref(cls);
    return out;
  }
  return std::nullopt;
}

// Tries the SSRC first, since it identifies one stream, then the payload type reached through
// codecId, where the first fact that fits wins. The direction must agree in both, as sending and
// receiving can share a payload type. The result points into facts, so it is good only while that
// vector is unchanged; nullptr means neither way matched.
const MediaFacts* findFacts(const std::vector<MediaFacts>& facts, bool outbound, const Json& values,
                            const std::map<std::string, int>& codecPayload) {
  if (values.contains("ssrc") && values["ssrc"].is_number()) {
    const auto ssrc = values["ssrc"].get<std::uint64_t>();
    for (const auto& f : facts)
      if (f.outbound == outbound && f.ssrc && *f.ssrc == ssrc) return &f;
  }
  if (values.contains("codecId") && values["codecId"].is_string()) {
    auto it = codecPayload.find(values["codecId"].get<std::string>());
    if (it != codecPayload.end())
      for (const auto& f : facts)
        if (f.outbound == outbound && f.payloadType == it->second) return &f;
  }
  return nullptr;
}

const char* kindName(TrackKind k) { return k == TrackKind::video ? "video" : "audio"; }

}  // namespace

// A separator is dropped and raises the next character, except at the start: "-bytes-sent" gives
// "bytesSent", and a run as in "a--b" gives "aB".
std::string GstStatsMapper::camelCase(const std::string& hyphenated) {
  std::string out;
  bool upper = false;
  for (char c : hyphenated) {
    if (c == '-' || c == '_') {
      upper = !out.empty();
      continue;
    }
    // std::toupper is defined for unsigned char values and EOF only, so a negative char has to be
    // cast first.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::vector<StatsReport> GstStatsMapper::map(const GstStructure* reply, const std::vector<MediaFacts>& facts) {
  std::vector<StatsReport> reports;
  if (!reply) return reports;

  // 1. Every nested report with camelCase fields.
  const int n = gst_structure_n_fields(reply);
  for (int i = 0; i < n; ++i) {
    const char* field = gst_structure_nth_field_name(reply, i);
    const GValue* v = gst_structure_get_value(reply, field);
    // Only nested structures are reports; plain fields of the reply are passed over.
    if (!v || G_VALUE_TYPE(v) != GST_TYPE_STRUCTURE) continue;
    const GstStructure* s = gst_value_get_structure(v);
    GstWebRTCStatsType type;
    if (!gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr)) continue;
    StatsReport r;
    r.type = typeName(type);
    const char* id = gst_structure_get_string(s, "id");
    // Other reports refer to this id (codecId, localCandidateId), so the structure's own id is
    // preferred and the field name only stands in for a missing one.
    r.id = id ? id : field;
    const int m = gst_structure_n_fields(s);
    for (int j = 0; j < m; ++j) {
      const char* name = gst_structure_nth_field_name(s, j);
      if (std::string(name) == "type" || std::string(name) == "id") continue;
      if (auto json = toJson(gst_structure_get_value(s, name))) r.values[camelCase(name)] = *json;
    }
    reports.push_back(std::move(r));
  }

  // 2. Indexes: selected pair, candidate roles, codec payload types, RTT.
  std::string selectedPair;
  // Candidate roles are read from every pair, selected or not.
  std::set<std::string> localIds, remoteIds;
  std::map<std::string, int> codecPayload;
  std::optional<double> rtt;
  for (const auto& r : reports) {
    const Json& v = r.values;
    if (r.type == "transport" && v.contains("selectedCandidatePairId") && v["selectedCandidatePairId"].is_string())
      selectedPair = v["selectedCandidatePairId"].get<std::string>();
    if (r.type == "candidate-pair") {
      if (v.contains("localCandidateId") && v["localCandidateId"].is_string())
        localIds.insert(v["localCandidateId"].get<std::string>());
      if (v.contains("remoteCandidateId") && v["remoteCandidateId"].is_string())
        remoteIds.insert(v["remoteCandidateId"].get<std::string>());
    }
    if (r.type == "codec" && v.contains("payloadType") && v["payloadType"].is_number())
      codecPayload[r.id] = v["payloadType"].get<int>();
    // Video and audio report the same path; the largest is the honest figure.
    if (r.type == "remote-inbound-rtp" && v.contains("roundTripTime") && v["roundTripTime"].is_number()) {
      const double t = v["roundTripTime"].get<double>();
      // Zero does not count as a measurement: 0, 0.02 and 0.05 leave 0.05, and zeros alone leave
      // rtt empty, so no pair gets a made-up value.
      if (t > 0 && (!rtt || t > *rtt)) rtt = t;
    }
  }

  // 3. Standard fields.
  std::map<std::string, std::string> codecMime;  // from the media the codec carries
  std::set<std::string> phantoms;
  for (auto& r : reports) {
    Json& v = r.values;
    if (r.type == "local-candidate" || r.type == "remote-candidate") {
      // The role given by a pair overrides the report's own type. A candidate that no pair names
      // keeps its type, and an id found in both sets becomes local because that is tested first.
      if (localIds.count(r.id))
        r.type = "local-candidate";
      else if (remoteIds.count(r.id))
        r.type = "remote-candidate";
    } else if (r.type == "candidate-pair") {
      const bool selected = !selectedPair.empty() && r.id == selectedPair;
      // Values already reported win; only gaps are filled. If no transport names a selected pair,
      // a pair lacking "nominated" gets false, and neither state nor round-trip time is added.
      if (!v.contains("nominated")) v["nominated"] = selected;
      if (!v.contains("state") && selected) v["state"] = "succeeded";
      if (selected && rtt && !v.contains("currentRoundTripTime")) v["currentRoundTripTime"] = *rtt;
    } else if (r.type == "inbound-rtp" || r.type == "outbound-rtp") {
      const bool outbound = r.type == "outbound-rtp";
      const MediaFacts* f = findFacts(facts, outbound, v, codecPayload);
      // webrtcbin reports a stream for each RTCP source of the session, also
      // where nothing is sent or received (the other direction of a one-way
      // transceiver); read as media, it would show 0 kbit/s.
      const char* packets = outbound ? "packetsSent" : "packetsReceived";
      // A report without facts but with a packet count above zero stays, only without kind and
      // frame fields.
      if (!f && (!v.contains(packets) || v[packets] == 0)) phantoms.insert(r.id);
      if (!f) continue;
      v["kind"] = kindName(f->kind);
      // emplace keeps the first media type found for a codec id; later streams on the same codec
      // do not replace it.
      if (v.contains("codecId") && v["codecId"].is_string() && !f->mimeType.empty())
        codecMime.emplace(v["codecId"].get<std::string>(), f->mimeType);
      if (f->kind != TrackKind::video) continue;
      v[outbound ? "framesEncoded" : "framesDecoded"] = f->frames;
      // Width and height are written together or not at all, so a reader never sees half a size.
      if (f->width > 0 && f->height > 0) {
        v["frameWidth"] = f->width;
        v["frameHeight"] = f->height;
      }
      if (f->framesPerSecond) v["framesPerSecond"] = *f->framesPerSecond;
    }
  }
  // Done after the loop, since erasing inside it would invalidate the iteration.
  std::erase_if(reports, [&](const StatsReport& r) { return phantoms.count(r.id) > 0; });
  // webrtcbin names the media type on the sending side only, and not always
  // with a payload type to match it by.
  for (auto& r : reports) {
    if (r.type != "codec" || (r.values.contains("mimeType") && r.values["mimeType"].is_string())) continue;
    // The type recorded through codecId is preferred because it belongs to this very codec report.
    // The payload type is the fallback; it ignores direction and takes the first fact with a
    // non-empty media type.
    if (auto it = codecMime.find(r.id); it != codecMime.end()) {
      r.values["mimeType"] = it->second;
      continue;
    }
    auto pt = codecPayload.find(r.id);
    for (const auto& f : facts)
      if (pt != codecPayload.end() && f.payloadType == pt->second && !f.mimeType.empty()) {
        r.values["mimeType"] = f.mimeType;
        break;
      }
  }
  return reports;
}

}  // namespace vx::webrtc::gst
