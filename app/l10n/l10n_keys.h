// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the plain (parameter-free) texts. Screens look texts up with
// these constants so that a misspelt key fails to compile; both languages
// must hold exactly these keys (the localisation tests check it).
#pragma once

#include <string_view>

namespace vx::L10nKey {

// Shell navigation and status.
inline constexpr std::string_view appTitle = "appTitle";
// The string repeats the identifier letter for letter, as it does for the other keys here. text()
// matches it exactly and case-sensitively, so a string that has no entry in a language's table
// still compiles and shows up only as std::out_of_range when the text is requested.
inline constexpr std::string_view navHome = "navHome";
// Separate from homeAddressBook further down: each has its own entry in the tables, so rewording
// one leaves the other as it was.
inline constexpr std::string_view navAddressBook = "navAddressBook";
inline constexpr std::string_view navHistory = "navHistory";
// traySettings is the tray's own key. Passing one for the other compiles, since both are valid
// keys of the same type.
inline constexpr std::string_view navSettings = "navSettings";
// A fixed text with no number in it. A text that depends on how many sessions there are comes from
// L10n::traySessions(count).
inline constexpr std::string_view sessionsHeading = "sessionsHeading";
// A key ending in Prefix or Suffix names a fragment. text() returns the stored string unchanged
// and adds neither the value nor a space, so the spacing has to come from the stored text or from
// the caller that joins the parts.
inline constexpr std::string_view versionPrefix = "versionPrefix";
inline constexpr std::string_view statusIncomingDisabled = "statusIncomingDisabled";
inline constexpr std::string_view statusReady = "statusReady";
// Not the same entry as sessionConnecting, which belongs to the session screen.
inline constexpr std::string_view statusConnecting = "statusConnecting";
// The group below has a plain offline key as well. The two are looked up independently and may be
// worded differently.
inline constexpr std::string_view statusOffline = "statusOffline";

// Tray menu.
inline constexpr std::string_view trayOpen = "trayOpen";
// The view refers to a string literal, which lives as long as the program, so a screen may keep
// the constant or a copy of it without owning the characters.
inline constexpr std::string_view trayCopyId = "trayCopyId";
inline constexpr std::string_view trayRenew = "trayRenew";
inline constexpr std::string_view trayAcceptIncoming = "trayAcceptIncoming";
inline constexpr std::string_view trayEndAll = "trayEndAll";
inline constexpr std::string_view traySettings = "traySettings";
// trayPassword, traySessions and trayControlledBy have no constant in this group because they take
// a parameter. They are member functions of L10n, and a lookup by those names is not the way to
// get them.
inline constexpr std::string_view trayQuit = "trayQuit";

// History page.
inline constexpr std::string_view historyTitle = "historyTitle";
inline constexpr std::string_view historyClear = "historyClear";
inline constexpr std::string_view historyEmpty = "historyEmpty";
inline constexpr std::string_view historyIncoming = "historyIncoming";
inline constexpr std::string_view historyOutgoing = "historyOutgoing";
// Complete texts for the history page. The session screen has sessionViaRelayPrefix and
// sessionDirectPrefix instead, which are fragments meant to be followed by something.
inline constexpr std::string_view historyViaRelay = "historyViaRelay";
inline constexpr std::string_view historyDirect = "historyDirect";
// Being a fixed string, this suffix cannot change with the number before it: 1 and 5 get the same
// ending. Durations too short for a minute count have their own whole text, historyUnderAMinute,
// declared much further down.
inline constexpr std::string_view minutesSuffix = "minutesSuffix";

// Relative dates.
inline constexpr std::string_view dateNever = "dateNever";
// These two are the only relative dates with a fixed text here. A wording that contains a number
// or a calendar date cannot come from text() alone.
inline constexpr std::string_view dateJustNow = "dateJustNow";

// Address book, settings and permissions assistant.
inline constexpr std::string_view addDevice = "addDevice";
inline constexpr std::string_view searchHint = "searchHint";
// myDevicesNoPassword is a different key with a similar name. The compiler cannot tell them apart,
// so check which one the screen needs.
inline constexpr std::string_view trustedDeviceNoPassword = "trustedDeviceNoPassword";
// A bare word without a count. The line that combines the number of devices with the number online
// is built by L10n::devicesSummary().
inline constexpr std::string_view online = "online";
inline constexpr std::string_view lastConnectionPrefix = "lastConnectionPrefix";
inline constexpr std::string_view editDevice = "editDevice";
inline constexpr std::string_view nameLabel = "nameLabel";
inline constexpr std::string_view tagsLabel = "tagsLabel";
inline constexpr std::string_view deleteAction = "deleteAction";
// sessionCancel and linkDeviceCancel are entries of their own, as linkDeviceConfirm is beside
// confirm. A change to the wording here does not reach them.
inline constexpr std::string_view cancel = "cancel";
inline constexpr std::string_view save = "save";
inline constexpr std::string_view confirm = "confirm";
inline constexpr std::string_view displayName = "displayName";
inline constexpr std::string_view account = "account";
inline constexpr std::string_view email = "email";
// Several L10n functions have a std::string_view parameter that is also called password. Where a
// local of that name is in scope it hides this constant, and text(password) would then still
// compile but search for the local's value. Writing L10nKey::password avoids the mix-up.
inline constexpr std::string_view password = "password";
inline constexpr std::string_view sixDigitCode = "sixDigitCode";
inline constexpr std::string_view signIn = "signIn";
inline constexpr std::string_view createAccount = "createAccount";
inline constexpr std::string_view continueWithApple = "continueWithApple";
inline constexpr std::string_view continueWithGoogle = "continueWithGoogle";
inline constexpr std::string_view idToken = "idToken";
inline constexpr std::string_view signOut = "signOut";
inline constexpr std::string_view twoFactor = "twoFactor";
inline constexpr std::string_view enabledState = "enabledState";
// enabledState and disabledState are two independent texts. Nothing here links them to a setting,
// so the caller picks one from the current value and looks it up again when that value changes.
inline constexpr std::string_view disabledState = "disabledState";
// Easily confused with setState below, which is the counterpart of notSetState.
inline constexpr std::string_view setUp = "setUp";
inline constexpr std::string_view changePassword = "changePassword";
inline constexpr std::string_view deleteMyAccount = "deleteMyAccount";
inline constexpr std::string_view totpScanText = "totpScanText";
inline constexpr std::string_view currentPassword = "currentPassword";
inline constexpr std::string_view newPassword = "newPassword";
// Distinct from newPassword, so a form with both fields makes two lookups.
inline constexpr std::string_view confirmNewPassword = "confirmNewPassword";
inline constexpr std::string_view eightCharactersMinimum = "eightCharactersMinimum";
inline constexpr std::string_view passwordsDoNotMatch = "passwordsDoNotMatch";
inline constexpr std::string_view signOutOthersQuestion = "signOutOthersQuestion";
inline constexpr std::string_view signOutOthersText = "signOutOthersText";
inline constexpr std::string_view noKeepThem = "noKeepThem";
inline constexpr std::string_view yesSignThemOut = "yesSignThemOut";
inline constexpr std::string_view passwordChanged = "passwordChanged";
inline constexpr std::string_view deleteAccountText = "deleteAccountText";
// The matching acceptIncomingSwitch is declared in the app shell group, not next to this key.
// Search for both when changing the wording of that setting.
inline constexpr std::string_view acceptIncomingSubtitle = "acceptIncomingSubtitle";
inline constexpr std::string_view autoLockSwitch = "autoLockSwitch";
inline constexpr std::string_view autoAcceptSwitch = "autoAcceptSwitch";
inline constexpr std::string_view autoAcceptSubtitle = "autoAcceptSubtitle";
inline constexpr std::string_view myDevicesNoPassword = "myDevicesNoPassword";
inline constexpr std::string_view enableTwoFactorFirst = "enableTwoFactorFirst";
// apiErrDeviceNotLinked covers the same condition by name among the API errors, but it is a
// separate entry with its own text.
inline constexpr std::string_view deviceNotLinked = "deviceNotLinked";
inline constexpr std::string_view myDevicesExplained = "myDevicesExplained";
inline constexpr std::string_view permanentPassword = "permanentPassword";
inline constexpr std::string_view permanentPasswordHelp = "permanentPasswordHelp";
inline constexpr std::string_view confirmOnThisDevice = "confirmOnThisDevice";
inline constexpr std::string_view setState = "setState";
// setState is a constant like the others despite reading like a function name. It and notSetState
// form a pair from which the caller chooses.
inline constexpr std::string_view notSetState = "notSetState";
inline constexpr std::string_view failedAttemptsPrefix = "failedAttemptsPrefix";
// The two halves surround a value that the caller inserts: prefix, then for example 3, then
// suffix. Both halves are fixed, so they have to read correctly for every number that can appear
// between them. L10n::lockNotice() differs in that it receives the failure count and can adapt its
// wording.
inline constexpr std::string_view failedAttemptsSuffix = "failedAttemptsSuffix";
inline constexpr std::string_view allowList = "allowList";
inline constexpr std::string_view blockList = "blockList";
inline constexpr std::string_view oneIdPerLine = "oneIdPerLine";
// permissionsAssistant is a longer, separate key in the home group. Because lookup needs the full
// string, one is never found in place of the other.
inline constexpr std::string_view permissions = "permissions";
// Its counterpart toGrant is in the home group.
inline constexpr std::string_view granted = "granted";
inline constexpr std::string_view backgroundAndStartup = "backgroundAndStartup";
inline constexpr std::string_view serverSection = "serverSection";
inline constexpr std::string_view signalingAddress = "signalingAddress";
inline constexpr std::string_view accountAddress = "accountAddress";
inline constexpr std::string_view certificateFingerprint = "certificateFingerprint";
inline constexpr std::string_view serverHelp = "serverHelp";
inline constexpr std::string_view testServer = "testServer";
inline constexpr std::string_view serverTesting = "serverTesting";
inline constexpr std::string_view serverReachable = "serverReachable";
inline constexpr std::string_view serverUnusable = "serverUnusable";
inline constexpr std::string_view serverSaved = "serverSaved";
inline constexpr std::string_view linkServerTitle = "linkServerTitle";
inline constexpr std::string_view linkServerTextPrefix = "linkServerTextPrefix";
// As with the other split texts, both halves must be edited together in each language. Moving a
// word from one half to the other changes the sentence around the inserted value.
inline constexpr std::string_view linkServerTextSuffix = "linkServerTextSuffix";
inline constexpr std::string_view linkServerSwitch = "linkServerSwitch";
inline constexpr std::string_view runInBackground = "runInBackground";
// A key ending in Subtitle is an entry of its own and is not attached to the key it extends. A row
// that shows both lines makes two lookups, and a new row with a subtitle needs two constants.
inline constexpr std::string_view runInBackgroundSubtitle = "runInBackgroundSubtitle";
inline constexpr std::string_view floatingSessionTools = "floatingSessionTools";
inline constexpr std::string_view floatingSessionToolsSubtitle = "floatingSessionToolsSubtitle";
inline constexpr std::string_view showSessionStats = "showSessionStats";
inline constexpr std::string_view showSessionStatsSubtitle = "showSessionStatsSubtitle";
inline constexpr std::string_view miniWhenHosted = "miniWhenHosted";
inline constexpr std::string_view miniWhenHostedSubtitle = "miniWhenHostedSubtitle";
// Unlike the switches above it, this key has no Subtitle partner. Code that formed one by
// appending "Subtitle" to the name would ask for a key that is not declared here.
inline constexpr std::string_view launchAtLogin = "launchAtLogin";
inline constexpr std::string_view connectionLog = "connectionLog";
inline constexpr std::string_view noEntry = "noEntry";
inline constexpr std::string_view about = "about";
inline constexpr std::string_view telemetry = "telemetry";
inline constexpr std::string_view telemetrySubtitle = "telemetrySubtitle";
inline constexpr std::string_view aboutPrefix = "aboutPrefix";
// aboutPrefix and aboutSuffix are the two halves of a split text, while about is a key in its own
// right and not their joined form.
inline constexpr std::string_view aboutSuffix = "aboutSuffix";
inline constexpr std::string_view checkAgain = "checkAgain";
inline constexpr std::string_view done = "done";

// Shared controls.
inline constexpr std::string_view dismiss = "dismiss";
// close, connect and accept are also the names of POSIX functions, and copy is an algorithm in
// std. Qualify these constants with L10nKey:: rather than importing the whole namespace, since an
// unqualified use can become ambiguous where the system headers are included.
inline constexpr std::string_view close = "close";

// Home screen and connect sheet.
inline constexpr std::string_view homeThisDevice = "homeThisDevice";
inline constexpr std::string_view homeThisDeviceSubtitle = "homeThisDeviceSubtitle";
inline constexpr std::string_view copy = "copy";
// copy and copied differ by their last letters only, and both are valid keys, so a slip between
// them compiles.
inline constexpr std::string_view copied = "copied";
// The password texts are spread over several groups: this one, permanentPassword in the settings,
// and remoteDevicePassword for the connect sheet. They are unrelated entries.
inline constexpr std::string_view homeSessionPassword = "homeSessionPassword";
inline constexpr std::string_view shareInvitation = "shareInvitation";
inline constexpr std::string_view renew = "renew";
inline constexpr std::string_view permissionsAssistant = "permissionsAssistant";
// Counterpart of granted in the settings group.
inline constexpr std::string_view toGrant = "toGrant";
inline constexpr std::string_view controlDevice = "controlDevice";
inline constexpr std::string_view controlDeviceSubtitle = "controlDeviceSubtitle";
inline constexpr std::string_view connect = "connect";
inline constexpr std::string_view transferFilesOnly = "transferFilesOnly";
inline constexpr std::string_view viewOnly = "viewOnly";
inline constexpr std::string_view idDoesNotExist = "idDoesNotExist";
inline constexpr std::string_view noDeviceSaved = "noDeviceSaved";
inline constexpr std::string_view sessionInProgress = "sessionInProgress";
// Pairs with online from the address book group. statusOffline is a third, separate text.
inline constexpr std::string_view offline = "offline";
inline constexpr std::string_view resume = "resume";
inline constexpr std::string_view idIsOwn = "idIsOwn";
inline constexpr std::string_view remoteDevicePassword = "remoteDevicePassword";
inline constexpr std::string_view remotePasswordHint = "remotePasswordHint";
// The note that goes with it by name, rememberPasswordNote, uses the ending Note instead of
// Subtitle.
inline constexpr std::string_view rememberPassword = "rememberPassword";
inline constexpr std::string_view rememberPasswordNote = "rememberPasswordNote";
// Not an automatic fallback: when a key has no text, text() throws and does not return this one.
// Code that wants the general message has to ask for it.
inline constexpr std::string_view somethingWentWrong = "somethingWentWrong";

// App shell: request dialog, session page, settings and address-book pages.
inline constexpr std::string_view incomingTitle = "incomingTitle";
inline constexpr std::string_view incomingSubtitle = "incomingSubtitle";
// A fragment, so the ID is appended by the caller. The tables hold no ID, and text() does no
// formatting.
inline constexpr std::string_view idPrefix = "idPrefix";
inline constexpr std::string_view refuse = "refuse";
inline constexpr std::string_view accept = "accept";
// sessionEndShort is another key for ending a session, declared with the session screen. Both need
// attention if the term changes.
inline constexpr std::string_view endSession = "endSession";
// An ordinary text from the tables. The code of the language in use comes from L10n::localeName()
// instead.
inline constexpr std::string_view language = "language";
inline constexpr std::string_view theme = "theme";
inline constexpr std::string_view themeSystem = "themeSystem";
inline constexpr std::string_view themeLight = "themeLight";
// Each theme choice has its own key beside the plain theme key, and nothing here maps a stored
// setting to one of them. A new choice therefore needs a constant, an entry in all, a text in both
// languages and a case in the code that selects the key.
inline constexpr std::string_view themeDark = "themeDark";
inline constexpr std::string_view profile = "profile";
inline constexpr std::string_view security = "security";
// acceptIncomingSubtitle is declared with the settings texts above, and trayAcceptIncoming is the
// tray's separate version.
inline constexpr std::string_view acceptIncomingSwitch = "acceptIncomingSwitch";

// Session screen and remote view.
inline constexpr std::string_view sessionWaitingAcceptance = "sessionWaitingAcceptance";
// statusConnecting in the shell group is the other connecting text. Neither follows a change to
// the other.
inline constexpr std::string_view sessionConnecting = "sessionConnecting";
inline constexpr std::string_view sessionCancel = "sessionCancel";
inline constexpr std::string_view sessionControlUnavailable = "sessionControlUnavailable";
inline constexpr std::string_view sessionRecordingBadge = "sessionRecordingBadge";
inline constexpr std::string_view sessionWithPrefix = "sessionWithPrefix";
inline constexpr std::string_view sessionViaRelayPrefix = "sessionViaRelayPrefix";
// Two alternative openings, one for a relayed and one for a direct connection, each followed by
// whatever the caller appends.
inline constexpr std::string_view sessionDirectPrefix = "sessionDirectPrefix";
// Holds the ending only. The number in front of it is formatted by the caller, because text()
// accepts nothing but a key.
inline constexpr std::string_view sessionMsSuffix = "sessionMsSuffix";
inline constexpr std::string_view sessionEndShort = "sessionEndShort";
inline constexpr std::string_view sessionToolView = "sessionToolView";
inline constexpr std::string_view sessionToolControl = "sessionToolControl";
inline constexpr std::string_view sessionScreenPrefix = "sessionScreenPrefix";
// sessionScreenPrefix and this key are fixed pieces with no numbers in them. The order in which
// they are joined is decided in the calling code, so it is the same for both languages unless that
// code distinguishes them.
inline constexpr std::string_view sessionScreenOf = "sessionScreenOf";
inline constexpr std::string_view sessionToolFiles = "sessionToolFiles";
inline constexpr std::string_view sessionToolChat = "sessionToolChat";
inline constexpr std::string_view sessionToolMicrophone = "sessionToolMicrophone";
inline constexpr std::string_view sessionToolCamera = "sessionToolCamera";
inline constexpr std::string_view sessionToolCtrlAltDel = "sessionToolCtrlAltDel";
inline constexpr std::string_view sessionToolRecording = "sessionToolRecording";
// sessionToolRecording and sessionToolRecord differ only in their ending and are both valid, so
// the compiler does not notice when one is used for the other.
inline constexpr std::string_view sessionToolRecord = "sessionToolRecord";
inline constexpr std::string_view sessionToolPrivacy = "sessionToolPrivacy";
inline constexpr std::string_view sessionToolActions = "sessionToolActions";
inline constexpr std::string_view sessionToolLink = "sessionToolLink";
inline constexpr std::string_view sessionToolScreenshot = "sessionToolScreenshot";
inline constexpr std::string_view sessionToolClipboard = "sessionToolClipboard";
// sessionActionLock is a different entry. Tool and Action keys are separate families even where
// their last word is the same.
inline constexpr std::string_view sessionToolLock = "sessionToolLock";
inline constexpr std::string_view sessionQualityFluid = "sessionQualityFluid";
inline constexpr std::string_view sessionQualityBalanced = "sessionQualityBalanced";
// The three sessionQuality keys are alternatives. The doubled word here is the family name
// followed by the choice, and it has to stay doubled in the string as well.
inline constexpr std::string_view sessionQualityQuality = "sessionQualityQuality";
inline constexpr std::string_view sessionActionLock = "sessionActionLock";
inline constexpr std::string_view sessionActionTaskManager = "sessionActionTaskManager";
inline constexpr std::string_view sessionActionReboot = "sessionActionReboot";
// A separate text from sessionActionReboot, not a variant derived from it.
inline constexpr std::string_view sessionActionRebootSafe = "sessionActionRebootSafe";
inline constexpr std::string_view sessionActionShutdown = "sessionActionShutdown";
// Spelt with the full word Error, unlike the sessionErr keys below. A search for "sessionErr"
// finds this fragment too, although it is an opening to be followed by a message and not a message
// itself.
inline constexpr std::string_view sessionErrorPrefix = "sessionErrorPrefix";
inline constexpr std::string_view sessionMicOn = "sessionMicOn";
// The On and Off texts are independent entries, and the same holds for the camera pair. The caller
// selects by state, and a string already on screen does not change by itself when the state does.
inline constexpr std::string_view sessionMicOff = "sessionMicOff";
// The later groups add finer cases: sessionMediaNotConnected, sessionNoCamera,
// sessionNoMicrophone, sessionCameraFailed and sessionMicrophoneFailed.
inline constexpr std::string_view sessionMediaUnavailable = "sessionMediaUnavailable";
inline constexpr std::string_view sessionCameraOn = "sessionCameraOn";
inline constexpr std::string_view sessionCameraOff = "sessionCameraOff";
inline constexpr std::string_view sessionLinked = "sessionLinked";
// Together with sessionLinked this gives one text for each of two outcomes.
inline constexpr std::string_view sessionLinkRefused = "sessionLinkRefused";
inline constexpr std::string_view sessionClipboardSynced = "sessionClipboardSynced";
inline constexpr std::string_view sessionTransfers = "sessionTransfers";
inline constexpr std::string_view sessionTransferDone = "sessionTransferDone";
inline constexpr std::string_view sessionControlDenied = "sessionControlDenied";
inline constexpr std::string_view sessionFingerprintTitle = "sessionFingerprintTitle";
inline constexpr std::string_view sessionFingerprintText = "sessionFingerprintText";
inline constexpr std::string_view sessionEncrypted = "sessionEncrypted";
inline constexpr std::string_view sessionOk = "sessionOk";
// Most sessionErr keys have a logReason key with the same ending, for example
// sessionErrHostOffline and logReasonHostOffline. They are two sets of entries, so a new reason
// that should appear both on the session screen and in the log needs a constant in each.
inline constexpr std::string_view sessionErrHostOffline = "sessionErrHostOffline";
inline constexpr std::string_view sessionErrSignalingOffline = "sessionErrSignalingOffline";
inline constexpr std::string_view sessionErrBadPassword = "sessionErrBadPassword";
inline constexpr std::string_view sessionErrDeclined = "sessionErrDeclined";
inline constexpr std::string_view sessionErrTimeout = "sessionErrTimeout";
inline constexpr std::string_view sessionErrBusy = "sessionErrBusy";
inline constexpr std::string_view sessionErrBlocked = "sessionErrBlocked";
inline constexpr std::string_view sessionErrIncomingDisabled = "sessionErrIncomingDisabled";
inline constexpr std::string_view sessionErrRateLimitedPrefix = "sessionErrRateLimitedPrefix";
// Split in two so that a value can stand between the halves. apiErrRateLimited, by contrast, is
// one complete text with no place for a value.
inline constexpr std::string_view sessionErrRateLimitedSuffix = "sessionErrRateLimitedSuffix";
inline constexpr std::string_view sessionErrEndedByHost = "sessionErrEndedByHost";
// The host and client variants differ by one word and both compile, so check the side that ended
// the session when choosing.
inline constexpr std::string_view sessionErrEndedByClient = "sessionErrEndedByClient";
// apiErrNetwork and logReasonNetwork are the corresponding keys of the other two families. Three
// entries exist, each worded for its own place.
inline constexpr std::string_view sessionErrNetwork = "sessionErrNetwork";

// Session panels and host-side views.
inline constexpr std::string_view sessionChatHint = "sessionChatHint";
inline constexpr std::string_view sessionChatSend = "sessionChatSend";
inline constexpr std::string_view filesSendFile = "filesSendFile";
inline constexpr std::string_view filesRemoteDevice = "filesRemoteDevice";
inline constexpr std::string_view filesDownload = "filesDownload";
// transferReasonTooLarge is a separate text in the transfer reasons below.
inline constexpr std::string_view filesTooLarge = "filesTooLarge";
inline constexpr std::string_view transferResuming = "transferResuming";
inline constexpr std::string_view transferQueued = "transferQueued";
// A cancellation by the other side has its own key, transferReasonCancelledByPeer.
inline constexpr std::string_view transferCancelled = "transferCancelled";
// An opening that needs a cause after it. The transferReason keys below are stored as separate
// texts, so each of them can be combined with this one without a full sentence for every case.
inline constexpr std::string_view transferFailedPrefix = "transferFailedPrefix";
inline constexpr std::string_view transferRetry = "transferRetry";
inline constexpr std::string_view transferReasonNotFound = "transferReasonNotFound";
inline constexpr std::string_view transferReasonTooLarge = "transferReasonTooLarge";
inline constexpr std::string_view transferReasonTooMany = "transferReasonTooMany";
inline constexpr std::string_view transferReasonQueueFull = "transferReasonQueueFull";
inline constexpr std::string_view transferReasonDiskFull = "transferReasonDiskFull";
// The write, read and disk-full cases are kept apart, so the caller has to know which of them
// occurred. Nothing in this list folds one into another.
inline constexpr std::string_view transferReasonWriteFailed = "transferReasonWriteFailed";
inline constexpr std::string_view transferReasonReadFailed = "transferReasonReadFailed";
inline constexpr std::string_view transferReasonStalled = "transferReasonStalled";
inline constexpr std::string_view transferReasonIncomplete = "transferReasonIncomplete";
inline constexpr std::string_view transferReasonChannelClosed = "transferReasonChannelClosed";
// Last of the transferReason family. A new reason belongs in this block and at the same place in
// all, which follows the order of the declarations.
inline constexpr std::string_view transferReasonCancelledByPeer = "transferReasonCancelledByPeer";
inline constexpr std::string_view hostFilesTaking = "hostFilesTaking";
inline constexpr std::string_view hostFilesSending = "hostFilesSending";
inline constexpr std::string_view apiErrInvalidCredentials = "apiErrInvalidCredentials";
inline constexpr std::string_view apiErrWrongPassword = "apiErrWrongPassword";
inline constexpr std::string_view apiErrInvalidTotp = "apiErrInvalidTotp";
// The Totp errors do not share one word order: apiErrInvalidTotp puts the word last, the following
// ones put it first. Searching for "apiErrTotp" therefore misses one.
inline constexpr std::string_view apiErrTotpRequired = "apiErrTotpRequired";
inline constexpr std::string_view apiErrTotpEnabled = "apiErrTotpEnabled";
// Not set up and disabled are two conditions with two texts, so the code choosing a key has to
// keep them apart.
inline constexpr std::string_view apiErrTotpNotSetUp = "apiErrTotpNotSetUp";
inline constexpr std::string_view apiErrTotpDisabled = "apiErrTotpDisabled";
inline constexpr std::string_view apiErrWeakPassword = "apiErrWeakPassword";
inline constexpr std::string_view apiErrInvalidEmail = "apiErrInvalidEmail";
inline constexpr std::string_view apiErrEmailTaken = "apiErrEmailTaken";
inline constexpr std::string_view apiErrRateLimited = "apiErrRateLimited";
inline constexpr std::string_view apiErrSignInAgain = "apiErrSignInAgain";
inline constexpr std::string_view apiErrDeviceNotLinked = "apiErrDeviceNotLinked";
inline constexpr std::string_view apiErrTooManyContacts = "apiErrTooManyContacts";
inline constexpr std::string_view apiErrNotFound = "apiErrNotFound";
inline constexpr std::string_view apiErrOauthUnavailable = "apiErrOauthUnavailable";
// apiErrServer, apiErrRefused and apiErrNetwork are three distinct keys. text() has no notion of a
// default error, so the choice for a code without a key of its own is left to the caller.
inline constexpr std::string_view apiErrServer = "apiErrServer";
inline constexpr std::string_view apiErrRefused = "apiErrRefused";
inline constexpr std::string_view apiErrNetwork = "apiErrNetwork";
inline constexpr std::string_view logEventRequest = "logEventRequest";
inline constexpr std::string_view logEventAutoAccepted = "logEventAutoAccepted";
inline constexpr std::string_view logEventAccepted = "logEventAccepted";
inline constexpr std::string_view logEventDeclined = "logEventDeclined";
inline constexpr std::string_view logEventExpired = "logEventExpired";
inline constexpr std::string_view logEventRefused = "logEventRefused";
inline constexpr std::string_view logEventEnded = "logEventEnded";
inline constexpr std::string_view logEventFailed = "logEventFailed";
// text() does not fall back to this key by itself. Code that meets an event with no logEvent key
// must select this one explicitly, otherwise the lookup throws.
inline constexpr std::string_view logEventOther = "logEventOther";
inline constexpr std::string_view logProofSession = "logProofSession";
inline constexpr std::string_view logProofPermanent = "logProofPermanent";
// The logProof keys are a third log family beside logEvent and logReason, so one log line may need
// several lookups.
inline constexpr std::string_view logProofTrusted = "logProofTrusted";
inline constexpr std::string_view logReasonIncomingDisabled = "logReasonIncomingDisabled";
inline constexpr std::string_view logReasonBlocked = "logReasonBlocked";
// This reason, logReasonBadRequest and logReasonCaptureFailed have no sessionErr key with the same
// ending. A key name formed by swapping the family prefix would not exist for them.
inline constexpr std::string_view logReasonLockedAfterFailures = "logReasonLockedAfterFailures";
inline constexpr std::string_view logReasonBadPassword = "logReasonBadPassword";
inline constexpr std::string_view logReasonBadRequest = "logReasonBadRequest";
inline constexpr std::string_view logReasonBusy = "logReasonBusy";
inline constexpr std::string_view logReasonEndedByClient = "logReasonEndedByClient";
inline constexpr std::string_view logReasonEndedByHost = "logReasonEndedByHost";
inline constexpr std::string_view logReasonNetwork = "logReasonNetwork";
inline constexpr std::string_view logReasonTimeout = "logReasonTimeout";
inline constexpr std::string_view logReasonSignalingOffline = "logReasonSignalingOffline";
inline constexpr std::string_view logReasonCaptureFailed = "logReasonCaptureFailed";
// logEventDeclined has the same ending but belongs to the events. One names what happened, the
// other why.
inline constexpr std::string_view logReasonDeclined = "logReasonDeclined";
inline constexpr std::string_view logReasonHostOffline = "logReasonHostOffline";
// Covers the case in which a count followed by minutesSuffix would read 0.
inline constexpr std::string_view historyUnderAMinute = "historyUnderAMinute";
inline constexpr std::string_view trustedBadge = "trustedBadge";
inline constexpr std::string_view signInWrongCode = "signInWrongCode";
inline constexpr std::string_view deleteAccountPasswordText = "deleteAccountPasswordText";
inline constexpr std::string_view deleteContactTitle = "deleteContactTitle";
// Title and body are looked up separately, so a dialog that uses both has to request
// deleteContactTitle and this key.
inline constexpr std::string_view deleteContactText = "deleteContactText";
inline constexpr std::string_view statsFps = "statsFps";
inline constexpr std::string_view statsMbits = "statsMbits";
// A plain key, so text() returns it without any name filled in. L10n::trayControlledBy(name) is
// the function that takes the name as an argument.
inline constexpr std::string_view hostControlledBy = "hostControlledBy";
// Kept apart from hostControlledBy, so the caller has to know whether the peer controls the device
// or only watches.
inline constexpr std::string_view hostWatchedBy = "hostWatchedBy";
inline constexpr std::string_view hostStop = "hostStop";
// Home cards, invitation, link confirmation, request dialog and hosted-session card.
inline constexpr std::string_view homeAddressBook = "homeAddressBook";
inline constexpr std::string_view linkDeviceTitle = "linkDeviceTitle";
inline constexpr std::string_view linkDeviceBody = "linkDeviceBody";
inline constexpr std::string_view linkDeviceConfirm = "linkDeviceConfirm";
// Title, body and both buttons of this dialog have keys of their own, so its buttons can be worded
// without touching the shared cancel and confirm.
inline constexpr std::string_view linkDeviceCancel = "linkDeviceCancel";
inline constexpr std::string_view incomingInAddressBook = "incomingInAddressBook";
inline constexpr std::string_view badgeKnown = "badgeKnown";
// The badge keys do not follow one pattern: badgeKnown, badgeUnknown and badgeViewing start with
// the word, trustedBadge and sessionRecordingBadge end with it.
inline constexpr std::string_view badgeUnknown = "badgeUnknown";
inline constexpr std::string_view incomingWarning = "incomingWarning";
inline constexpr std::string_view allowControl = "allowControl";
inline constexpr std::string_view allowFiles = "allowFiles";
// The allow keys cover control, files and recording. The right keys below also include clipboard
// and audio, so the two families cannot be matched one to one.
inline constexpr std::string_view allowRecording = "allowRecording";
inline constexpr std::string_view hostedTitle = "hostedTitle";
inline constexpr std::string_view hostedSubtitle = "hostedSubtitle";
inline constexpr std::string_view badgeViewing = "badgeViewing";
inline constexpr std::string_view rightControl = "rightControl";
inline constexpr std::string_view rightFiles = "rightFiles";
inline constexpr std::string_view rightClipboard = "rightClipboard";
// The fifth key of this family, rightRecording, is declared a few lines further down, after the
// host window texts.
inline constexpr std::string_view rightAudio = "rightAudio";
inline constexpr std::string_view hostMore = "hostMore";
inline constexpr std::string_view hostExpandWindow = "hostExpandWindow";
// "{name}" stands for the peer's display name.
inline constexpr std::string_view hostCameraCaption = "hostCameraCaption";
// Belongs with the other right keys above. Its position in all matches this place, not the earlier
// block.
inline constexpr std::string_view rightRecording = "rightRecording";
// Session recording.
inline constexpr std::string_view recordingCannotStart = "recordingCannotStart";
inline constexpr std::string_view recordingStopped = "recordingStopped";
inline constexpr std::string_view recordingSaved = "recordingSaved";
// Has the same ending as transferReasonDiskFull, but it is looked up separately.
inline constexpr std::string_view recordingDiskFull = "recordingDiskFull";
inline constexpr std::string_view recordingFolderMissing = "recordingFolderMissing";
inline constexpr std::string_view recordingNotWritable = "recordingNotWritable";
// A folder that is missing and one that was removed are two different texts, so the caller has to
// distinguish a folder that was not there from one that disappeared.
inline constexpr std::string_view recordingFolderRemoved = "recordingFolderRemoved";
inline constexpr std::string_view recordingWriteFailed = "recordingWriteFailed";
inline constexpr std::string_view recordingMuxerFailed = "recordingMuxerFailed";
inline constexpr std::string_view recordingUnavailable = "recordingUnavailable";
inline constexpr std::string_view hostRecordingOn = "hostRecordingOn";
// One of two alternative texts, with hostRecordingOn as the other.
inline constexpr std::string_view hostRecordingOff = "hostRecordingOff";
inline constexpr std::string_view connectAskRecording = "connectAskRecording";

// The supporter's journey: connect sheet, session screen and toolbar.
inline constexpr std::string_view lockedOutPrefix = "lockedOutPrefix";
inline constexpr std::string_view lockedOutSecondsSuffix = "lockedOutSecondsSuffix";
// One opening, lockedOutPrefix, is shared by two endings, so the caller picks the unit before it
// joins the parts. With 90 seconds left, for instance, it must decide between 90 with the seconds
// ending and a rounded number with this one. The number and the ending have to use the same unit.
inline constexpr std::string_view lockedOutMinutesSuffix = "lockedOutMinutesSuffix";
// Not the same entry as sessionErrBadPassword or apiErrWrongPassword.
inline constexpr std::string_view wrongPasswordTryAgain = "wrongPasswordTryAgain";
inline constexpr std::string_view sessionConfirmRebootTitle = "sessionConfirmRebootTitle";
inline constexpr std::string_view sessionConfirmShutdownTitle = "sessionConfirmShutdownTitle";
// Restart and shutdown each have a title, but there is only one body key. If it is shown under
// both titles, its wording has to fit either action.
inline constexpr std::string_view sessionConfirmPowerBody = "sessionConfirmPowerBody";
inline constexpr std::string_view sessionToolMore = "sessionToolMore";
inline constexpr std::string_view sessionReconnecting = "sessionReconnecting";
// The short sessionReconnecting and this notice are two texts for the same situation, and each
// needs its own lookup.
inline constexpr std::string_view sessionReconnectingNotice = "sessionReconnectingNotice";
inline constexpr std::string_view sessionNoCamera = "sessionNoCamera";
inline constexpr std::string_view sessionNoMicrophone = "sessionNoMicrophone";
// Separate from sessionMediaUnavailable and from the missing-device texts above, so each cause
// keeps its own message.
inline constexpr std::string_view sessionMediaNotConnected = "sessionMediaNotConnected";
inline constexpr std::string_view sessionCameraFailed = "sessionCameraFailed";
inline constexpr std::string_view sessionMicrophoneFailed = "sessionMicrophoneFailed";
inline constexpr std::string_view homeRecentTitle = "homeRecentTitle";
inline constexpr std::string_view homeRecentSubtitle = "homeRecentSubtitle";
inline constexpr std::string_view sessionToolActualSize = "sessionToolActualSize";
inline constexpr std::string_view sessionToolFullscreen = "sessionToolFullscreen";
// The counterpart of sessionToolFullscreen. The caller switches between the two according to the
// current window state.
inline constexpr std::string_view sessionToolExitFullscreen = "sessionToolExitFullscreen";

// The helped person's side: the code to compare, the chat, the lock-out notice.
inline constexpr std::string_view hostFingerprintHint = "hostFingerprintHint";
// sessionToolChat is the corresponding entry on the session screen's toolbar.
inline constexpr std::string_view hostChat = "hostChat";
inline constexpr std::string_view shareCopyLink = "shareCopyLink";
inline constexpr std::string_view shareCopyWebLink = "shareCopyWebLink";
// Fixed text without a link, an ID or a password. A text that contains those three is built by
// L10n::invitationText().
inline constexpr std::string_view shareCopyText = "shareCopyText";
inline constexpr std::string_view shareByEmail = "shareByEmail";
inline constexpr std::string_view shareEmailSubject = "shareEmailSubject";
// "{name}" stands for the requester, "{id}" for its grouped ID.
inline constexpr std::string_view notifyIncomingSummary = "notifyIncomingSummary";
// text() hands back the markers as they are stored, so the code that shows the notification has to
// replace them before display. A translation must keep each marker exactly as spelt, braces
// included, or the replacement finds nothing.
inline constexpr std::string_view notifyIncomingBody = "notifyIncomingBody";
inline constexpr std::string_view permScreenCapture = "permScreenCapture";
inline constexpr std::string_view permInputControl = "permInputControl";
inline constexpr std::string_view permAllowed = "permAllowed";
// Names the opposite state of permAllowed. It is also distinct from granted and toGrant in the
// earlier groups.
inline constexpr std::string_view permMissing = "permMissing";
inline constexpr std::string_view permX11Note = "permX11Note";
inline constexpr std::string_view permOtherSessionNote = "permOtherSessionNote";
// A constant added here has to be added to all by hand too. Leaving it out still compiles, because
// the array takes its size from its initialisers, but the key would then be absent from any check
// that walks the array.
inline constexpr std::string_view permX11MissingNote = "permX11MissingNote";

// fold-expression limit (256), which the lint's clang-tidy runs into.

// Every key, so that a test finds one without a text. A plain array: a
// std::array deduced from this many values is past clang's fold-expression
// limit (make lint).
inline constexpr std::string_view all[] = {
    appTitle,
    navHome,
    navAddressBook,
    navHistory,
    navSettings,
    sessionsHeading,
    versionPrefix,
    statusIncomingDisabled,
    statusReady,
    statusConnecting,
    statusOffline,
    trayOpen,
    trayCopyId,
    trayRenew,
    trayAcceptIncoming,
    trayEndAll,
    traySettings,
    trayQuit,
    historyTitle,
    historyClear,
    historyEmpty,
    historyIncoming,
    historyOutgoing,
    historyViaRelay,
    historyDirect,
    minutesSuffix,
    dateNever,
    dateJustNow,
    addDevice,
    searchHint,
    trustedDeviceNoPassword,
    online,
    lastConnectionPrefix,
    editDevice,
    nameLabel,
    tagsLabel,
    deleteAction,
    cancel,
    save,
    confirm,
    displayName,
    account,
    email,
    password,
    sixDigitCode,
    signIn,
    createAccount,
    continueWithApple,
    continueWithGoogle,
    idToken,
    signOut,
    twoFactor,
    enabledState,
    disabledState,
    setUp,
    changePassword,
    deleteMyAccount,
    totpScanText,
    currentPassword,
    newPassword,
    confirmNewPassword,
    eightCharactersMinimum,
    passwordsDoNotMatch,
    signOutOthersQuestion,
    signOutOthersText,
    noKeepThem,
    yesSignThemOut,
    passwordChanged,
    deleteAccountText,
    acceptIncomingSubtitle,
    autoLockSwitch,
    autoAcceptSwitch,
    autoAcceptSubtitle,
    myDevicesNoPassword,
    enableTwoFactorFirst,
    deviceNotLinked,
    myDevicesExplained,
    permanentPassword,
    permanentPasswordHelp,
    confirmOnThisDevice,
    setState,
    notSetState,
    failedAttemptsPrefix,
    failedAttemptsSuffix,
    allowList,
    blockList,
    oneIdPerLine,
    permissions,
    granted,
    backgroundAndStartup,
    serverSection,
    signalingAddress,
    accountAddress,
    certificateFingerprint,
    serverHelp,
    testServer,
    serverTesting,
    serverReachable,
    serverUnusable,
    serverSaved,
    linkServerTitle,
    linkServerTextPrefix,
    linkServerTextSuffix,
    linkServerSwitch,
    runInBackground,
    runInBackgroundSubtitle,
    floatingSessionTools,
    floatingSessionToolsSubtitle,
    showSessionStats,
    showSessionStatsSubtitle,
    miniWhenHosted,
    miniWhenHostedSubtitle,
    launchAtLogin,
    connectionLog,
    noEntry,
    about,
    telemetry,
    telemetrySubtitle,
    aboutPrefix,
    aboutSuffix,
    checkAgain,
    done,
    dismiss,
    close,
    homeThisDevice,
    homeThisDeviceSubtitle,
    copy,
    copied,
    homeSessionPassword,
    shareInvitation,
    renew,
    permissionsAssistant,
    toGrant,
    controlDevice,
    controlDeviceSubtitle,
    connect,
    transferFilesOnly,
    viewOnly,
    idDoesNotExist,
    noDeviceSaved,
    sessionInProgress,
    offline,
    resume,
    idIsOwn,
    remoteDevicePassword,
    remotePasswordHint,
    rememberPassword,
    rememberPasswordNote,
    somethingWentWrong,
    incomingTitle,
    incomingSubtitle,
    idPrefix,
    refuse,
    accept,
    endSession,
    language,
    theme,
    themeSystem,
    themeLight,
    themeDark,
    profile,
    security,
    acceptIncomingSwitch,
    sessionWaitingAcceptance,
    sessionConnecting,
    sessionCancel,
    sessionControlUnavailable,
    sessionRecordingBadge,
    sessionWithPrefix,
    sessionViaRelayPrefix,
    sessionDirectPrefix,
    sessionMsSuffix,
    sessionEndShort,
    sessionToolView,
    sessionToolControl,
    sessionScreenPrefix,
    sessionScreenOf,
    sessionToolFiles,
    sessionToolChat,
    sessionToolMicrophone,
    sessionToolCamera,
    sessionToolCtrlAltDel,
    sessionToolRecording,
    sessionToolRecord,
    sessionToolPrivacy,
    sessionToolActions,
    sessionToolLink,
    sessionToolScreenshot,
    sessionToolClipboard,
    sessionToolLock,
    sessionQualityFluid,
    sessionQualityBalanced,
    sessionQualityQuality,
    sessionActionLock,
    sessionActionTaskManager,
    sessionActionReboot,
    sessionActionRebootSafe,
    sessionActionShutdown,
    sessionErrorPrefix,
    sessionMicOn,
    sessionMicOff,
    sessionMediaUnavailable,
    sessionCameraOn,
    sessionCameraOff,
    sessionLinked,
    sessionLinkRefused,
    sessionClipboardSynced,
    sessionTransfers,
    sessionTransferDone,
    sessionControlDenied,
    sessionFingerprintTitle,
    sessionFingerprintText,
    sessionEncrypted,
    sessionOk,
    sessionErrHostOffline,
    sessionErrSignalingOffline,
    sessionErrBadPassword,
    sessionErrDeclined,
    sessionErrTimeout,
    sessionErrBusy,
    sessionErrBlocked,
    sessionErrIncomingDisabled,
    sessionErrRateLimitedPrefix,
    sessionErrRateLimitedSuffix,
    sessionErrEndedByHost,
    sessionErrEndedByClient,
    sessionErrNetwork,
    sessionChatHint,
    sessionChatSend,
    filesSendFile,
    filesRemoteDevice,
    filesDownload,
    filesTooLarge,
    transferResuming,
    transferQueued,
    transferCancelled,
    transferFailedPrefix,
    transferRetry,
    transferReasonNotFound,
    transferReasonTooLarge,
    transferReasonTooMany,
    transferReasonQueueFull,
    transferReasonDiskFull,
    transferReasonWriteFailed,
    transferReasonReadFailed,
    transferReasonStalled,
    transferReasonIncomplete,
    transferReasonChannelClosed,
    transferReasonCancelledByPeer,
    hostFilesTaking,
    hostFilesSending,
    apiErrInvalidCredentials,
    apiErrWrongPassword,
    apiErrInvalidTotp,
    apiErrTotpRequired,
    apiErrTotpEnabled,
    apiErrTotpNotSetUp,
    apiErrTotpDisabled,
    apiErrWeakPassword,
    apiErrInvalidEmail,
    apiErrEmailTaken,
    apiErrRateLimited,
    apiErrSignInAgain,
    apiErrDeviceNotLinked,
    apiErrTooManyContacts,
    apiErrNotFound,
    apiErrOauthUnavailable,
    apiErrServer,
    apiErrRefused,
    apiErrNetwork,
    logEventRequest,
    logEventAutoAccepted,
    logEventAccepted,
    logEventDeclined,
    logEventExpired,
    logEventRefused,
    logEventEnded,
    logEventFailed,
    logEventOther,
    logProofSession,
    logProofPermanent,
    logProofTrusted,
    logReasonIncomingDisabled,
    logReasonBlocked,
    logReasonLockedAfterFailures,
    logReasonBadPassword,
    logReasonBadRequest,
    logReasonBusy,
    logReasonEndedByClient,
    logReasonEndedByHost,
    logReasonNetwork,
    logReasonTimeout,
    logReasonSignalingOffline,
    logReasonCaptureFailed,
    logReasonDeclined,
    logReasonHostOffline,
    historyUnderAMinute,
    trustedBadge,
    signInWrongCode,
    deleteAccountPasswordText,
    deleteContactTitle,
    deleteContactText,
    statsFps,
    statsMbits,
    hostControlledBy,
    hostWatchedBy,
    hostStop,
    homeAddressBook,
    linkDeviceTitle,
    linkDeviceBody,
    linkDeviceConfirm,
    linkDeviceCancel,
    incomingInAddressBook,
    badgeKnown,
    badgeUnknown,
    incomingWarning,
    allowControl,
    allowFiles,
    allowRecording,
    hostedTitle,
    hostedSubtitle,
    badgeViewing,
    rightControl,
    rightFiles,
    rightClipboard,
    rightAudio,
    hostMore,
    hostExpandWindow,
    hostCameraCaption,
    rightRecording,
    recordingCannotStart,
    recordingStopped,
    recordingSaved,
    recordingDiskFull,
    recordingFolderMissing,
    recordingNotWritable,
    recordingFolderRemoved,
    recordingWriteFailed,
    recordingMuxerFailed,
    recordingUnavailable,
    hostRecordingOn,
    hostRecordingOff,
    connectAskRecording,
    lockedOutPrefix,
    lockedOutSecondsSuffix,
    lockedOutMinutesSuffix,
    wrongPasswordTryAgain,
    sessionConfirmRebootTitle,
    sessionConfirmShutdownTitle,
    sessionConfirmPowerBody,
    sessionToolMore,
    sessionReconnecting,
    sessionReconnectingNotice,
    sessionNoCamera,
    sessionNoMicrophone,
    sessionMediaNotConnected,
    sessionCameraFailed,
    sessionMicrophoneFailed,
    homeRecentTitle,
    homeRecentSubtitle,
    sessionToolActualSize,
    sessionToolFullscreen,
    sessionToolExitFullscreen,
    hostFingerprintHint,
    hostChat,
    shareCopyLink,
    shareCopyWebLink,
    shareCopyText,
    shareByEmail,
    shareEmailSubject,
    notifyIncomingSummary,
    notifyIncomingBody,
    permScreenCapture,
    permInputControl,
    permAllowed,
    permMissing,
    permX11Note,
    permOtherSessionNote,
    permX11MissingNote,
};

}  // namespace vx::L10nKey
