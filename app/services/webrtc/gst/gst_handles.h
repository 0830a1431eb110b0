// SPDX-License-Identifier: GPL-3.0-or-later
// Owning holders for the GStreamer handles that are not plain GObjects
// (caps, structures, promises, session descriptions, SDP messages), plus the
// GstObject form that sinks a floating reference. Any thread, like the
// reference counts they wrap. Header-only.
#pragma once

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <memory>
#include <string>

namespace vx::webrtc::gst {

struct CapsUnref {
  void operator()(GstCaps* c) const { gst_caps_unref(c); }
};
struct StructureFree {
  void operator()(GstStructure* s) const { gst_structure_free(s); }
};
struct PromiseUnref {
  void operator()(GstPromise* p) const { gst_promise_unref(p); }
};
struct SessionDescriptionFree {
  void operator()(GstWebRTCSessionDescription* d) const { gst_webrtc_session_description_free(d); }
};
struct SdpMessageFree {
  void operator()(GstSDPMessage* m) const { gst_sdp_message_free(m); }
};
struct ObjectUnref {
  void operator()(gpointer o) const { gst_object_unref(o); }
};
struct SampleUnref {
  void operator()(GstSample* s) const { gst_sample_unref(s); }
};
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

using CapsPtr = std::unique_ptr<GstCaps, CapsUnref>;
using StructurePtr = std::unique_ptr<GstStructure, StructureFree>;
using PromisePtr = std::unique_ptr<GstPromise, PromiseUnref>;
using SessionDescriptionPtr = std::unique_ptr<GstWebRTCSessionDescription, SessionDescriptionFree>;
using SdpMessagePtr = std::unique_ptr<GstSDPMessage, SdpMessageFree>;
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// A GstObject (element, pad, bin) with one owned reference. adopt() takes a
// reference the caller owns, sinking it when it is floating (the result of
// gst_element_factory_make); addRef() takes a reference of its own.
template <typename T>
class GstRef {
 public:
  GstRef() = default;
  static GstRef adopt(T* p) {
    if (p && g_object_is_floating(p)) gst_object_ref_sink(p);
    return GstRef(p);
  }
  static GstRef addRef(T* p) { return GstRef(p ? static_cast<T*>(gst_object_ref(p)) : nullptr); }
  GstRef(GstRef&& o) noexcept : p_(o.release()) {}
  GstRef& operator=(GstRef&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.release();
    }
    return *this;
  }
  GstRef(const GstRef& o) : p_(o.p_ ? static_cast<T*>(gst_object_ref(o.p_)) : nullptr) {}
  GstRef& operator=(const GstRef& o) {
    if (this != &o) *this = addRef(o.p_);
    return *this;
  }
  ~GstRef() { reset(); }
  void reset() {
    if (T* p = release()) gst_object_unref(p);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit GstRef(T* p) : p_(p) {}
  T* release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  T* p_ = nullptr;
};

using ElementRef = GstRef<GstElement>;
using PadRef = GstRef<GstPad>;

// Makes an element or throws a runtime_error naming the missing factory.
inline ElementRef makeElement(const char* factory, const char* name = nullptr) {
  GstElement* e = gst_element_factory_make(factory, name);
  if (!e) throw std::runtime_error(std::string("GStreamer element missing: ") + factory);
  return ElementRef::adopt(e);
}

}  // namespace vx::webrtc::gst
