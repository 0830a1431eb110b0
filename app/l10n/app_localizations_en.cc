/*
 * Holds the English wording: one table for the plain texts and one small function for each
 * sentence that takes a value. Callers get the shared instance, directly or through the locale
 * lookup, and the base class reads the table through texts() whenever a key is looked up. The
 * table is filled once, on first use, and is only read afterwards. The functions keep no state and
 * build a new string on each call, so their results belong to the caller.
 */
#include "app/l10n/app_localizations_en.h"

#include "app/l10n/l10n_keys.h"

namespace vx {

// The object is created on the first call, and C++ guarantees that concurrent first callers wait
// for that one initialisation. Being local to the function, it also works when called from another
// file's static initialiser, whatever the order in which files are initialised.
const L10nEn& L10nEn::instance() {
  static const L10nEn en;
  return en;
}

// Returns a reference to the one shared table, so the strings handed out by text() stay valid
// until static objects are destroyed at exit. Code that runs in later static destructors must not
// rely on them.
const L10n::Table& L10nEn::texts() const {
  namespace k = L10nKey;
  // Built on the first texts() call, not when instance() is called, so the first lookup pays for
  // filling the map. The keys are wrapped in std::string because Table stores owned strings and
  // the conversion from string_view is explicit. Entry order here has no effect, since the map
  // sorts by key. If a key were listed twice, the first entry would win silently. Spaces at the
  // ends of "Version ", "ID " and " min" are part of the text, because the lookup returns it
  // unchanged.
  static const Table table = {
      {std::string(k::appTitle), "Vexel"},
      {std::string(k::navHome), "Home"},
      {std::string(k::navAddressBook), "Address book"},
      {std::string(k::navHistory), "History"},
      {std::string(k::navSettings), "Settings"},
      {std::string(k::sessionsHeading), "Sessions"},
      {std::string(k::versionPrefix), "Version "},
      {std::string(k::statusIncomingDisabled), "Incoming access disabled"},
      {std::string(k::statusReady), "Ready to receive connections"},
      {std::string(k::statusConnecting), "Connecting to signaling"},
      {std::string(k::statusOffline), "Offline, retrying"},
      {std::string(k::trayOpen), "Open Vexel"},
      {std::string(k::trayCopyId), "Copy my ID"},
      {std::string(k::trayRenew), "Renew the password"},
      {std::string(k::trayAcceptIncoming), "Accept incoming connections"},
      {std::string(k::trayEndAll), "End all sessions"},
      {std::string(k::traySettings), "Settings"},
      {std::string(k::trayQuit), "Quit Vexel"},
      {std::string(k::historyTitle), "History"},
      {std::string(k::historyClear), "Clear history"},
      {std::string(k::historyEmpty), "No session yet."},
      {std::string(k::historyIncoming), "Incoming"},
      {std::string(k::historyOutgoing), "Outgoing"},
      {std::string(k::historyViaRelay), "Via relay"},
      {std::string(k::historyDirect), "Direct"},
      {std::string(k::minutesSuffix), " min"},
      {std::string(k::dateNever), "never"},
      {std::string(k::dateJustNow), "just now"},
      {std::string(k::dismiss), "Dismiss"},
      {std::string(k::close), "Close"},
      {std::string(k::homeThisDevice), "This device"},
      {std::string(k::homeThisDeviceSubtitle), "Share this ID with the person who will help you."},
      {std::string(k::copy), "Copy"},
      {std::string(k::copied), "Copied"},
      {std::string(k::homeSessionPassword), "Session password"},
      {std::string(k::shareInvitation), "Share invitation"},
      {std::string(k::renew), "Renew"},
      {std::string(k::permissionsAssistant), "Permissions assistant"},
      {std::string(k::toGrant), "To grant"},
      {std::string(k::controlDevice), "Control a device"},
      {std::string(k::controlDeviceSubtitle), "Enter the Vexel ID of the remote device."},
      {std::string(k::connect), "Connect"},
      {std::string(k::transferFilesOnly), "Transfer files only"},
      {std::string(k::viewOnly), "View only"},
      {std::string(k::idDoesNotExist), "This ID does not exist."},
      {std::string(k::noDeviceSaved), "No device saved yet. Add an ID to find it here."},
      {std::string(k::sessionInProgress), "Session in progress"},
      {std::string(k::offline), "Offline"},
      {std::string(k::resume), "Resume"},
      {std::string(k::idIsOwn), "This ID belongs to this device."},
      {std::string(k::remoteDevicePassword), "Remote device password"},
      {std::string(k::remotePasswordHint), "Ask the person for the 6 characters shown on their screen."},
      {std::string(k::rememberPassword), "Remember the password"},
      {std::string(k::rememberPasswordNote), "Saved on this device only. Best used with the permanent password."},
      {std::string(k::somethingWentWrong), "Something went wrong."},
      {std::string(k::incomingTitle), "Connection request"},
      {std::string(k::incomingSubtitle), "Someone wants to control this device."},
      {std::string(k::idPrefix), "ID "},
      {std::string(k::refuse), "Refuse"},
      {std::string(k::accept), "Accept"},
      {std::string(k::endSession), "End session"},
      {std::string(k::language), "Language"},
      {std::string(k::theme), "Theme"},
      {std::string(k::themeSystem), "System"},
      {std::string(k::themeLight), "Light"},
      {std::string(k::themeDark), "Dark"},
      {std::string(k::profile), "Profile"},
      {std::string(k::security), "Security"},
      {std::string(k::acceptIncomingSwitch), "Accept incoming connections"},
      {std::string(k::homeAddressBook), "Address book"},
      {std::string(k::linkDeviceTitle), "Link this device to your account?"},
      {std::string(k::linkDeviceBody), "The link you opened asks to add this device to your Vexel account. Confirm only if the device is yours or you look after it."},
      {std::string(k::linkDeviceConfirm), "Link to my account"},
      {std::string(k::linkDeviceCancel), "Not now"},
      {std::string(k::incomingInAddressBook), "in your address book"},
      {std::string(k::badgeKnown), "Known"},
      {std::string(k::badgeUnknown), "Unknown"},
      {std::string(k::incomingWarning), "Never give access to someone claiming to call from your bank, a technical service or an administration. Vexel will never contact you."},
      {std::string(k::allowControl), "Allow keyboard and screen control"},
      {std::string(k::allowFiles), "Allow file transfer"},
      {std::string(k::allowRecording), "Allow session recording"},
      {std::string(k::hostedTitle), "Session in progress"},
      {std::string(k::hostedSubtitle), "This device is being controlled remotely."},
      {std::string(k::hostConnecting), "Connecting"},
      {std::string(k::badgeViewing), "Viewing"},
      {std::string(k::rightControl), "Control"},
      {std::string(k::rightFiles), "Files"},
      {std::string(k::rightClipboard), "Clipboard"},
      {std::string(k::rightAudio), "Audio"},
      {std::string(k::rightRecording), "Recording"},
  };
  return table;
}

// The explicit std::string copy is needed because a literal and a string_view cannot be joined
// with + before C++26. The password goes in as given, in clear, so the result is as sensitive as
// the argument.
std::string L10nEn::trayPassword(std::string_view password) const { return "Password " + std::string(password); }
// One wording serves every count, without a branch on singular or plural: 0 gives "0 active
// session(s)" and 3 gives "3 active session(s)".
std::string L10nEn::traySessions(long long count) const { return std::to_string(count) + " active session(s)"; }
// The name is appended untouched; an empty one leaves "Controlled by " with its trailing space.
std::string L10nEn::trayControlledBy(std::string_view name) const { return "Controlled by " + std::string(name); }

// Both counts are printed independently, with no check that online is at most devices: 5 and 2
// give "5 devices, 2 online". Digits are not grouped, so 1200 stays "1200".
std::string L10nEn::devicesSummary(long long devices, long long online) const {
  return std::to_string(devices) + " devices, " + std::to_string(online) + " online";
}

// Nothing is escaped or reformatted: the ID must arrive already grouped for display, and the link
// already complete. The password is part of the returned text, so wherever the invitation is sent
// or logged, the password goes too.
std::string L10nEn::invitationText(std::string_view link, std::string_view groupedId,
                                   std::string_view password) const {
  return "Connect to my device with Vexel: " + std::string(link) + " (ID " + std::string(groupedId) +
         ", password " + std::string(password) + ")";
}

// The name starts the second sentence, so an empty one would leave that sentence without a
// subject.
std::string L10nEn::observerNotice(std::string_view name) const {
  return "This device is already being controlled. " + std::string(name) + " will only be able to watch the screen.";
}

// Formats one moment of the countdown and keeps no timer, so the caller has to ask again as the
// value changes. With 30 it gives "The request expires in 30 s"; zero and negative values are
// printed as they are.
std::string L10nEn::requestExpiresIn(long long seconds) const {
  return "The request expires in " + std::to_string(seconds) + " s";
}

}  // namespace vx
