// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian packages as a person or an operator installs them: CPack builds
// "vexel" and "vexel-server" from this (already built) tree, both are unpacked
// into one fresh root, and what lands there is checked with the desktop's and
// Debian's own tools (desktop-file-validate, appstreamcli, systemd-analyze,
// dpkg-deb, ldd). Then the unpacked programs run: the service from its
// configuration file answers /v1/health (over TLS too, with the TURN
// credentials of the file), both programs print the project's version, and
// the desktop program runs the app library it was installed with, and,
// pointed by a provisioning file at the packaged service with a self-signed
// certificate (pinned by its fingerprint), registers there. lintian passes
// both packages without an error or a warning.
#include <glib.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/certificate_pin.h"
#include "base/gobject_ptr.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

namespace vx::test {
namespace {

// Builds the packages once for the whole suite and keeps their paths in static members, which the
// tests then read. Tools run to their end through run(), which folds a failure into text for the
// assertion message, while the service and the desktop program run beside the test as child
// processes. The unpacked root is shared, so a test puts its databases, homes and changed unit
// files into temporary folders of its own and leaves the root as unpacked. Services listen on port
// 0 and are asked for their address after they start, so no fixed port is needed.
constexpr char kVersion[] = VX_PROJECT_VERSION;
// No leading slash, because inRoot() puts the root and a slash in front.
const std::string kPrivateLib = std::string("usr/") + VX_PRIVATE_LIBDIR;

struct Output {
  // A wait status as g_spawn_sync fills it, not an exit code: exit code 1 arrives as 256. The -1
  // stays when the program could not be started, and ok() counts it as a failure.
  int status = -1;
  std::string text;  // standard output, then standard error
  // True for a normal exit with code 0; a program ended by a signal counts as failed too. The
  // reason is dropped here, so assertions print text instead.
  bool ok() const { return g_spawn_check_wait_status(status, nullptr); }
};

// Runs argv (found on PATH) to its end; env entries "NAME=VALUE" are added to
// this process's environment, "NAME" alone removes the variable.
Output run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  // These pointers borrow the strings of argv, which outlives the call; the list ends with a null
  // pointer, as g_spawn_sync expects.
  std::vector<const char*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  // A copy of the environment, so the changes reach the child and not this process. Setting and
  // unsetting may move the array, hence the reassignment in the loop.
  gchar** envp = g_get_environ();
  for (const auto& e : env) {
    // Splits at the first equals sign, so a value may hold more of them: "A=b=c" sets A to "b=c".
    const auto eq = e.find('=');
    envp = eq == std::string::npos ? g_environ_unsetenv(envp, e.c_str())
                                   : g_environ_setenv(envp, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
  }
  gchar* out = nullptr;
  gchar* err = nullptr;
  GError* error = nullptr;
  Output o;
  // Blocks until the child ends. The search flag looks argv[0] up on this process's PATH, so a
  // PATH entry in env would not change which program is found.
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(args.data()), envp, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                    &o.status, &error)) {
    // status is still -1 here, and the reason takes the place of the output, so a missing tool is
    // named in the failure message.
    o.text = std::string("cannot run ") + argv[0] + ": " + error->message;
    g_clear_error(&error);
  } else {
    // Both streams count: a test that wants empty text, or an exact version line, also fails on a
    // message written to standard error.
    o.text = std::string(out ? out : "") + (err ? err : "");
  }
  // Both stay null when the spawn failed; g_free accepts that, so the two paths share this
  // clean-up.
  g_free(out);
  g_free(err);
  g_strfreev(envp);
  return o;
}

// A file that cannot be opened gives an empty string rather than an error, so a check that some
// text is present fails for a missing file as well.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Follows symbolic links. The mask drops the file type and keeps the permission, setuid, setgid
// and sticky bits: 0100644 becomes 0644. A missing path gives -1, which equals no mode.
int modeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The width and height of a PNG file from its header; none when it is not one.
std::optional<std::pair<int, int>> pngSize(const std::string& path) {
  const std::string d = readFile(path);
  // The layout is 8 signature bytes, a 4-byte length, "IHDR" at 12, the width at 16 and the height
  // at 20. Asking for 24 bytes first keeps be32(20), which reads bytes 20 to 23, inside the
  // string.
  if (d.size() < 24 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || d.compare(12, 4, "IHDR") != 0) return std::nullopt;
  auto be32 = [&](std::size_t at) {
    // The casts to unsigned char keep bytes above 127 from being sign-extended into the higher
    // bits. The bytes 00 00 01 00 give 256.
    return (static_cast<unsigned char>(d[at]) << 24) | (static_cast<unsigned char>(d[at + 1]) << 16) |
           (static_cast<unsigned char>(d[at + 2]) << 8) | static_cast<unsigned char>(d[at + 3]);
  };
  return std::make_pair(static_cast<int>(be32(16)), static_cast<int>(be32(20)));
}

// GET url; the status and the body. trustedPem, when given, is the one
// certificate accepted for https.
std::pair<int, std::string> httpGet(const std::string& url, const std::string& trustedPem = {}) {
  auto session = GObjectPtr<SoupSession>::adopt(soup_session_new());
  auto msg = GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
  // Declared outside the branch because the signal handler holds a bare pointer to it, which has
  // to stay valid until the request is done.
  GObjectPtr<GTlsCertificate> trusted;
  if (!trustedPem.empty()) {
    trusted = GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_pem(trustedPem.c_str(), -1, nullptr));
    // libsoup asks this handler about a certificate that failed normal verification, as a
    // self-signed one does. Comparing it with the expected certificate keeps a different
    // self-signed one refused.
    g_signal_connect(msg.get(), "accept-certificate",
                     G_CALLBACK(+[](SoupMessage*, GTlsCertificate* cert, GTlsCertificateFlags, gpointer data) {
                       return g_tls_certificate_is_same(cert, static_cast<GTlsCertificate*>(data));
                     }),
                     trusted.get());
  }
  GError* error = nullptr;
  GBytes* body = soup_session_send_and_read(session.get(), msg.get(), nullptr, &error);
  if (!body) {
    std::string why = error ? error->message : "no answer";
    g_clear_error(&error);
    // 0 is no HTTP status, so a comparison with 200 fails and prints the connection error in place
    // of the body.
    return {0, why};
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  // An empty body may come with a null data pointer, which std::string must not be given. The text
  // is copied before the bytes are released.
  std::string text(data ? data : "", size);
  g_bytes_unref(body);
  return {static_cast<int>(soup_message_get_status(msg.get())), text};
}

// Builds both packages once and unpacks them into one root.
class DebianPackages : public ::testing::Test {
 protected:
  // A failed ASSERT returns from this function alone and leaves the later members unset; SetUp()
  // checks the outcome before a test body runs.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    root_ = dir_->file("root");
    // CPack reads the configuration generated in the build tree, while -B sends the packages to
    // the temporary folder.
    const Output cpack =
        run({VX_CPACK_COMMAND, "--config", VX_BUILD_DIR "/CPackConfig.cmake", "-B", dir_->file("out")});
    ASSERT_TRUE(cpack.ok()) << cpack.text;
    // The expected names follow Debian's name_version_architecture pattern, so a package built
    // with another version or architecture shows up as a missing file.
    desktopDeb_ = dir_->file(std::string("out/vexel_") + kVersion + "_amd64.deb");
    serverDeb_ = dir_->file(std::string("out/vexel-server_") + kVersion + "_amd64.deb");
    for (const auto& deb : {desktopDeb_, serverDeb_}) {
      ASSERT_TRUE(g_file_test(deb.c_str(), G_FILE_TEST_IS_REGULAR)) << deb << " missing; cpack said:\n" << cpack.text;
      // Extraction copies files and nothing else: no maintainer script runs, no dependency is
      // resolved, and the service's user is not created on this machine.
      const Output x = run({"dpkg-deb", "-x", deb, root_});
      ASSERT_TRUE(x.ok()) << x.text;
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp() skips the test body, so a failed build gives this one message
    // instead of a trail of missing files.
    if (!dir_ || !g_file_test((root_ + "/usr/bin/vexel").c_str(), G_FILE_TEST_EXISTS))
      GTEST_FAIL() << "the packages were not built";
  }

  static std::string inRoot(const std::string& relative) { return root_ + "/" + relative; }
  // Asked for a single field, dpkg-deb prints the bare value and a newline. The newline is trimmed
  // because callers compare whole values. A failed call is recorded as a test failure and its
  // message returned.
  static std::string field(const std::string& deb, const std::string& name) {
    Output o = run({"dpkg-deb", "-f", deb, name});
    EXPECT_TRUE(o.ok()) << o.text;
    while (!o.text.empty() && o.text.back() == '\n') o.text.pop_back();
    return o.text;
  }
  // The paths a package holds, as "./usr/bin/vexel".
  static std::vector<std::string> contents(const std::string& deb) {
    const Output o = run({"dpkg-deb", "--contents", deb});
    EXPECT_TRUE(o.ok()) << o.text;
    std::vector<std::string> paths;
    std::istringstream in(o.text);
    for (std::string line; std::getline(in, line);) {
      // A listing line has mode, owner, size and time before the path. Searching for " ./" and
      // skipping the space leaves "./usr/bin/vexel"; folders keep their closing slash, and the
      // package's top folder is "./".
      const auto at = line.find(" ./");
      if (at != std::string::npos) paths.push_back(line.substr(at + 1));
    }
    return paths;
  }

  // Null before the suite's set-up and after its tear-down, which is what SetUp() tests for.
  static inline TempDir* dir_ = nullptr;
  static inline std::string root_;
  static inline std::string desktopDeb_;
  static inline std::string serverDeb_;
};

TEST_F(DebianPackages, CarryTheProjectVersionAndTheirComputedDependencies) {
  struct Case {
    std::string deb;
    std::string name;
    std::vector<std::string> needs;  // found in Depends
  };
  const std::vector<Case> cases = {
      // libgtk-3-0 and libsoup through dpkg-shlibdeps, the GStreamer
      // elements and TLS for GIO named by hand.
      {desktopDeb_,
       "vexel",
       {"libc6", "libgtk-3-0", "libsoup-3.0-0", "libayatana-appindicator3-1", "gstreamer1.0-plugins-bad",
        "gstreamer1.0-libav", "gstreamer1.0-nice", "glib-networking"}},
      {serverDeb_, "vexel-server", {"libc6", "libsqlite3-0", "libsodium23", "adduser", "glib-networking"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(field(c.deb, "Package"), c.name);
    EXPECT_EQ(field(c.deb, "Version"), kVersion);
    EXPECT_EQ(field(c.deb, "Architecture"), "amd64");
    const std::string depends = field(c.deb, "Depends");
    // A substring is enough because entries carry version bounds: "libc6 (>= 2.34)" satisfies
    // "libc6".
    for (const auto& n : c.needs)
      EXPECT_NE(depends.find(n), std::string::npos) << c.name << " lacks " << n << ": " << depends;
  }
  // Each package holds its own deliverable only, and nothing of the build
  // (static libraries, tests, tools).
  const auto server = contents(serverDeb_);
  const auto desktop = contents(desktopDeb_);
  // Without these lower bounds an empty listing would pass the loops below without checking a
  // path.
  EXPECT_GT(server.size(), 3u);
  EXPECT_GT(desktop.size(), 10u);
  for (const auto& p : server) {
    EXPECT_EQ(p.find("libapp"), std::string::npos) << p;
    // Compared as a whole path, since a substring search would also hit ./usr/bin/vexel-server.
    EXPECT_NE(p, "./usr/bin/vexel") << p;
  }
  for (const auto& p : desktop) {
    EXPECT_EQ(p.find("vexel-server"), std::string::npos) << p;
    // The package's top folder is listed as "./" and is the one entry allowed outside /usr/.
    EXPECT_TRUE(p.rfind("./usr/", 0) == 0 || p == "./") << "outside /usr: " << p;
    EXPECT_FALSE(p.ends_with(".a")) << p;
    EXPECT_EQ(p.find("test"), std::string::npos) << p;
    EXPECT_EQ(p.find("headless"), std::string::npos) << p;
  }
}

TEST_F(DebianPackages, PutEveryFileWhereTheDesktopAndDebianLookForIt) {
  const std::vector<std::pair<std::string, int>> files = {
      {"usr/bin/vexel", 0755},
      {"usr/bin/vexel-server", 0755},
      {kPrivateLib + "/libapp.so", 0644},
      {kPrivateLib + "/libvx_runtime.so", 0644},
      {"usr/share/icons/hicolor/22x22@2/status/vexel-tray.png", 0644},
      {"usr/share/applications/com.vexel.vexel.desktop", 0644},
      {"usr/share/metainfo/com.vexel.vexel.metainfo.xml", 0644},
      {"usr/share/icons/hicolor/scalable/apps/vexel.svg", 0644},
      {"usr/lib/systemd/system/vexel-server.service", 0644},
      // It may hold the TURN credentials: root and the service's group only.
      {"etc/vexel-server/vexel-server.conf", 0640},
  };
  // modeOf() gives -1 for a missing file, so this checks presence and permissions together.
  for (const auto& [path, mode] : files) EXPECT_EQ(modeOf(inRoot(path)), mode) << path;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    // The pixel size inside the image must agree with the folder it is installed in; a missing or
    // damaged file gives no size and so differs from the pair.
    EXPECT_EQ(pngSize(inRoot("usr/share/icons/hicolor/" + name + "/apps/vexel.png")), std::make_pair(size, size))
        << name;
  }
  EXPECT_NE(readFile(inRoot("usr/share/icons/hicolor/scalable/apps/vexel.svg")).find("<svg"), std::string::npos);

  // The program finds its libraries inside the installed tree, not in the
  // build tree it was linked in.
  const Output ldd = run({"ldd", inRoot("usr/bin/vexel")});
  ASSERT_TRUE(ldd.ok()) << ldd.text;
  // The loader prints the path as it was formed from the program's own folder, with "usr/bin/../"
  // left in, so the expected text is built the same way and not from kPrivateLib.
  EXPECT_NE(ldd.text.find("libvx_runtime.so => " + inRoot(std::string("usr/bin/../") + VX_PRIVATE_LIBDIR) +
                          "/libvx_runtime.so"),
            std::string::npos)
      << ldd.text;
  // ldd can exit with 0 although a library is unresolved, so its text has to be searched too.
  EXPECT_EQ(ldd.text.find("not found"), std::string::npos) << ldd.text;
  EXPECT_EQ(ldd.text.find(VX_BUILD_DIR), std::string::npos) << ldd.text;
  // Stripped: the build's debugging information stays out of the packages.
  const Output file = run({"file", inRoot("usr/bin/vexel"), inRoot("usr/bin/vexel-server"),
                           inRoot(kPrivateLib + "/libapp.so"), inRoot(kPrivateLib + "/libvx_runtime.so")});
  EXPECT_TRUE(file.ok()) << file.text;
  // Two separate things: the symbol table is reported as "not stripped", debugging sections as
  // "with debug_info".
  EXPECT_EQ(file.text.find("not stripped"), std::string::npos) << file.text;
  EXPECT_EQ(file.text.find("with debug_info"), std::string::npos) << file.text;
}

TEST_F(DebianPackages, TheServerPackageSetsUpItsUserFolderAndConfiguration) {
  const std::string control = dir_->file("control");
  // Takes out the control files, among them the maintainer scripts, without running them.
  const Output e = run({"dpkg-deb", "-e", serverDeb_, control});
  ASSERT_TRUE(e.ok()) << e.text;
  // The exact comparison allows one entry. Being listed here makes dpkg treat the file as the
  // operator's and not silently overwrite local changes on an upgrade.
  EXPECT_EQ(readFile(control + "/conffiles"), "/etc/vexel-server/vexel-server.conf\n");
  for (const char* script : {"postinst", "prerm", "postrm"}) {
    const std::string path = control + "/" + script;
    EXPECT_EQ(modeOf(path), 0755) << script;
    // -n parses the script without executing it, so no user or folder is created here.
    const Output syntax = run({"sh", "-n", path});
    EXPECT_TRUE(syntax.ok()) << script << ": " << syntax.text;
    // This bans the character from the whole script, comments included, so an address written
    // there would fail the test.
    EXPECT_EQ(readFile(path).find('@'), std::string::npos) << script << " still holds a template name";
  }
  // The script is checked as text, so respelling these assignments means changing this test. The
  // paths have to agree with the ones the unit names, checked in the next test.
  const std::string postinst = readFile(control + "/postinst");
  EXPECT_NE(postinst.find("adduser --system"), std::string::npos);
  EXPECT_NE(postinst.find("state=/var/lib/vexel-server"), std::string::npos);
  EXPECT_NE(postinst.find("config=/etc/vexel-server/vexel-server.conf"), std::string::npos);
}

TEST_F(DebianPackages, TheDesktopsValidatorsAcceptTheEntryTheMetadataAndTheUnit) {
  const std::string entry = inRoot("usr/share/applications/com.vexel.vexel.desktop");
  Output o = run({"desktop-file-validate", entry});
  // The validator can print warnings and still exit with 0, hence the demand for empty output.
  EXPECT_TRUE(o.ok() && o.text.empty()) << o.text;
  g_autoptr(GKeyFile) keys = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(keys, entry.c_str(), G_KEY_FILE_NONE, nullptr));
  // A missing key reads as an empty string, which matches none of the values expected below.
  auto key = [&](const char* name) {
    g_autofree char* v = g_key_file_get_string(keys, "Desktop Entry", name, nullptr);
    return std::string(v ? v : "");
  };
  // The desktop replaces %u with the address being opened, which is how a link of one of the
  // schemes under MimeType reaches the program.
  EXPECT_EQ(key("Exec"), "vexel %u");
  EXPECT_EQ(key("Icon"), "vexel");
  EXPECT_EQ(key("MimeType"), "x-scheme-handler/vexel;x-scheme-handler/tolvane;");

  const std::string metainfo = inRoot("usr/share/metainfo/com.vexel.vexel.metainfo.xml");
  // --no-net leaves out the checks of remote addresses, so the result does not depend on a
  // connection.
  o = run({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo});
  EXPECT_TRUE(o.ok()) << o.text;
  // The closing quote is part of the search, so 1.2 is not satisfied by a release 1.2.1. A version
  // bump needs its release entry in the metadata.
  EXPECT_NE(readFile(metainfo).find(std::string("<release version=\"") + kVersion + "\""), std::string::npos);

  // The unit as installed, its program pointed at the unpacked tree (the
  // verifier insists that the program exists).
  const std::string unit = readFile(inRoot("usr/lib/systemd/system/vexel-server.service"));
  const std::string exec = "ExecStart=/usr/bin/vexel-server --config=/etc/vexel-server/vexel-server.conf\n";
  // Fatal, because the replacement below uses the position found and std::string throws on npos.
  ASSERT_NE(unit.find(exec), std::string::npos) << unit;
  std::string local = unit;
  local.replace(local.find(exec), exec.size(), "ExecStart=" + inRoot("usr/bin/vexel-server") + " --config=/x\n");
  TempDir units;
  // The unit name comes from the file name, so the changed copy keeps the installed one.
  units.write("vexel-server.service", local);
  o = run({"systemd-analyze", "verify", units.file("vexel-server.service")});
  EXPECT_TRUE(o.ok() && o.text.empty()) << o.text;
  for (const char* line : {"User=vexel-server", "StateDirectory=vexel-server", "NoNewPrivileges=yes", "PrivateTmp=yes",
                           "ProtectSystem=strict", "ProtectHome=yes", "ReadWritePaths=/var/lib/vexel-server"}) {
    // The newlines on both sides demand the complete line: a commented-out setting or a longer
    // value does not match. The shipped text is searched, not the changed copy.
    EXPECT_NE(unit.find(std::string("\n") + line + "\n"), std::string::npos) << line;
  }
  // systemd's own measure of what the service could still reach.
  o = run({"systemd-analyze", "security", "--offline=yes", units.file("vexel-server.service")});
  const std::string overall = "Overall exposure level for vexel-server.service: ";
  const auto at = o.text.find(overall);
  ASSERT_NE(at, std::string::npos) << o.text;
  // The scale runs from 0, least exposed, to 10. std::stod reads the leading number and stops at
  // the word after it, so "1.5 OK" gives 1.5.
  EXPECT_LT(std::stod(o.text.substr(at + overall.size())), 2.0) << o.text.substr(at);
}

TEST_F(DebianPackages, TheInstalledServiceStartsFromItsConfigurationFile) {
  TempDir data;
  // The shipped file as it is; the command line moves it to a free port and
  // a writable database (flags typed there win over the file).
  {
    ServerProcess server(inRoot("usr/bin/vexel-server"));
    ASSERT_TRUE(server.start({"--config=" + inRoot("etc/vexel-server/vexel-server.conf"), "--listen=127.0.0.1:0",
                              "--db=" + data.file("shipped.db")}))
        << (server.lines().empty() ? "" : server.lines().back());
    EXPECT_EQ(httpGet(server.baseUrl() + "/v1/health"), std::make_pair(200, std::string(R"({"status":"ok"})")));
    EXPECT_EQ(server.stop(SIGTERM), 0);
  }
  // An operator's file with TLS and TURN credentials: nothing of it on the
  // command line.
  const auto cert = makeCertificate();
  data.write("tls/cert.pem", cert.certPem);
  data.write("tls/key.pem", cert.keyPem, 0600);
  // The turn value has a # inside the password and further colons in the address. The user ends at
  // the first colon, the password at the @, and a # inside a value must not begin a comment,
  // unlike the one opening the first line.
  data.write("vexel-server.conf",
             "# test service\n"
             "listen = 127.0.0.1:0\n"
             "db = " +
                 data.file("vexel.db") +
                 "\n"
                 "tls-cert = " +
                 data.file("tls/cert.pem") +
                 "\n"
                 "tls-key = " +
                 data.file("tls/key.pem") +
                 "\n"
                 "turn = alice:s3cr#t@turn:turn.example.org:3478?transport=udp\n",
             0640);
  ServerProcess server(inRoot("usr/bin/vexel-server"));
  ASSERT_TRUE(server.start({"--config=" + data.file("vexel-server.conf")}))
      << (server.lines().empty() ? "" : server.lines().back());
  // An https address shows that the certificate and key named in the file were taken up.
  ASSERT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u) << server.baseUrl();
  EXPECT_EQ(httpGet(server.baseUrl() + "/v1/health", cert.certPem),
            std::make_pair(200, std::string(R"({"status":"ok"})")));
  WsTestClient ws;
  ASSERT_TRUE(ws.connect(server.signalingUrl(), std::chrono::seconds(5), cert.certPem)) << ws.error();
  ws.send(registerFrame(randomPubkey(), std::nullopt));
  auto reg = ws.nextOf("registered");
  // Fatal, since the reply is dereferenced next.
  ASSERT_TRUE(reg);
  EXPECT_EQ((*reg)["ice"]["iceServers"],
            Json::parse(R"([{"urls":"turn:turn.example.org:3478?transport=udp","username":"alice",
                             "credential":"s3cr#t"}])"));
  // Checked after the credentials were handed to a client, so the start-up and the registration
  // are both covered.
  EXPECT_FALSE(server.outputContains("s3cr#t"));
  EXPECT_EQ(server.stop(SIGTERM), 0);
  EXPECT_EQ(data.mode("vexel.db"), 0600);
}

TEST_F(DebianPackages, TheInstalledProgramsPrintTheProjectsVersion) {
  // No display is needed to ask.
  Output o = run({inRoot("usr/bin/vexel"), "--version"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_TRUE(o.ok()) << o.text;
  // The text includes standard error, so a toolkit warning before the version would fail this.
  EXPECT_EQ(o.text, std::string("vexel ") + kVersion + "\n");
  o = run({inRoot("usr/bin/vexel-server"), "--version"});
  EXPECT_TRUE(o.ok()) << o.text;
  EXPECT_EQ(o.text, std::string("vexel-server ") + kVersion + "\n");
}

TEST_F(DebianPackages, TheInstalledProgramRunsTheAppItWasInstalledWith) {
  ASSERT_NE(g_getenv("DISPLAY"), nullptr) << "needs the test display";
  TempDir home;
  ChildProcess program;
  // Started through env so that the app's files go to this test's folders;
  // nothing listens at the signaling address.
  ASSERT_TRUE(program.start({"env", "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.file("config"),
                             "XDG_DATA_HOME=" + home.file("data"), "VEXEL_SIGNALING_URL=ws://127.0.0.1:9/v1/ws",
                             "VEXEL_API_URL=http://127.0.0.1:9/v1", inRoot("usr/bin/vexel")}));
  // env replaces itself with the program it starts, so the process id stays the same and these
  // maps are the program's own.
  const std::string maps = "/proc/" + std::to_string(program.pid()) + "/maps";
  const std::string installedApp = inRoot(kPrivateLib + "/libapp.so");
  // The controller's start-up writes the session password once the app runs.
  EXPECT_TRUE(runLoopUntil([&] { return home.exists("config/vexel/session_password"); }, std::chrono::seconds(60)))
      << "the app did not start:\n"
      << [&] {
           std::string all;
           for (const auto& l : program.lines()) all += l + "\n";
           return all;
         }();
  // Read while the program still runs, as the entry under /proc goes away with the process, and
  // after the wait above, so that the app library has been loaded.
  const std::string mapped = readFile(maps);
  EXPECT_NE(mapped.find(installedApp), std::string::npos);
  EXPECT_NE(mapped.find(inRoot(kPrivateLib + "/libvx_runtime.so")), std::string::npos);
  EXPECT_EQ(mapped.find(VX_BIN_DIR "/lib/"), std::string::npos) << "a library of the build tree was loaded";
  for (const auto& line : program.lines()) EXPECT_EQ(line.find("Failed to load"), std::string::npos) << line;
  program.stop(SIGTERM);
}

TEST_F(DebianPackages, PassLintianAndCarryTheirCopyrightChangelogAndManualPages) {
  // --fail-on makes warnings count in the exit status too; --allow-root lets the test run in a
  // container as root.
  const Output o = run({"lintian", "--allow-root", "--fail-on", "error,warning", desktopDeb_, serverDeb_});
  EXPECT_TRUE(o.ok()) << o.text;
  for (const char* package : {"vexel", "vexel-server"}) {
    SCOPED_TRACE(package);
    const std::string doc = inRoot(std::string("usr/share/doc/") + package);
    EXPECT_NE(readFile(doc + "/copyright").find("License: GPL-3.0-or-later"), std::string::npos);
    const Output changelog = run({"gzip", "-dc", doc + "/changelog.gz"});
    // A Debian changelog has its newest entry first, so the file must open with this version.
    EXPECT_EQ(changelog.text.rfind(std::string(package) + " (" + kVersion + ") unstable; urgency=medium\n", 0), 0u)
        << changelog.text.substr(0, 200);
    // Rendered as man does, every groff warning on, in plain text.
    const Output page = run({"sh", "-c", "gzip -dc \"$0\" | groff -man -Tascii -ww -P-cbou",
                             inRoot(std::string("usr/share/man/man1/") + package + ".1.gz")});
    // The status is that of groff, the last command of the pipe. A page that cannot be unpacked
    // reaches it as empty input and is caught by the SYNOPSIS check.
    EXPECT_TRUE(page.ok()) << page.text;
    EXPECT_EQ(page.text.find("warning:"), std::string::npos) << page.text;
    EXPECT_NE(page.text.find("SYNOPSIS"), std::string::npos) << page.text;
  }
  EXPECT_NE(readFile(inRoot("usr/share/metainfo/com.vexel.vexel.metainfo.xml"))
                .find("<project_license>GPL-3.0-or-later</project_license>"),
            std::string::npos);
}

TEST_F(DebianPackages, TheInstalledProgramRegistersWithTheServerItsProvisioningFileNames) {
  ASSERT_NE(g_getenv("DISPLAY"), nullptr) << "needs the test display";
  TempDir data;
  const auto cert = makeCertificate();
  data.write("cert.pem", cert.certPem);
  data.write("key.pem", cert.keyPem, 0600);
  ServerProcess server(inRoot("usr/bin/vexel-server"));
  ASSERT_TRUE(server.start({"--config=" + inRoot("etc/vexel-server/vexel-server.conf"), "--listen=127.0.0.1:0",
                            "--db=" + data.file("v.db"), "--tls-cert=" + data.file("cert.pem"),
                            "--tls-key=" + data.file("key.pem")}))
      << (server.lines().empty() ? "" : server.lines().back());
  // Parsed again from the PEM text because the fingerprint is computed from a certificate object.
  auto parsed = GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_pem(cert.certPem.c_str(), -1, nullptr));
  ASSERT_TRUE(parsed);
  TempDir home;
  // Written after the server has started, since its port is known only then, and before the
  // program starts, which looks for it under XDG_CONFIG_HOME.
  home.write("config/vexel/provision.json", Json{{"signaling_url", server.signalingUrl()},
                                                 {"api_url", server.baseUrl() + "/v1"},
                                                 {"certificate_sha256", CertificatePin::fingerprintOf(parsed.get())}}
                                                .dump());
  // No server in the environment, and no system file.
  ChildProcess program;
  // -u removes addresses this test may itself have inherited, so the provisioning file is what
  // names the server.
  ASSERT_TRUE(program.start({"env", "-u", "VEXEL_SIGNALING_URL", "-u", "VEXEL_API_URL", "HOME=" + home.path(),
                             "XDG_CONFIG_HOME=" + home.file("config"), "XDG_DATA_HOME=" + home.file("data"),
                             "VEXEL_SYSTEM_CONFIG=" + home.file("none.conf"), inRoot("usr/bin/vexel")}));
  // The line comes from the server's output, so it proves the whole way: file read, pinned
  // certificate accepted, registration completed.
  EXPECT_TRUE(server.waitForLine("device registered: ", std::chrono::seconds(60)))
      << "the program did not register:\n"
      << [&] {
           std::string all;
           for (const auto& l : program.lines()) all += l + "\n";
           return all;
         }();
  // Polled, because the program removes the file in its own time after the server has logged the
  // registration.
  EXPECT_TRUE(runLoopUntil([&] { return !home.exists("config/vexel/provision.json"); }, std::chrono::seconds(30)))
      << "the provisioning file was applied and removed";
  program.stop(SIGTERM);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace vx::test
