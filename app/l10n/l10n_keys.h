// The keys of the plain (parameter-free) texts. Screens look texts up with
// these constants so that a misspelt key fails to compile; both languages
// must hold exactly these keys (the localisation tests check it).
#pragma once

#include <array>
#include <string_view>

namespace vx::L10nKey {

// Shell navigation and status.
inline constexpr std::string_view appTitle = "appTitle";
inline constexpr std::string_view navHome = "navHome";
inline constexpr std::string_view navAddressBook = "navAddressBook";
inline constexpr std::string_view navHistory = "navHistory";
inline constexpr std::string_view navSettings = "navSettings";
inline constexpr std::string_view sessionsHeading = "sessionsHeading";
inline constexpr std::string_view versionPrefix = "versionPrefix";
inline constexpr std::string_view statusIncomingDisabled = "statusIncomingDisabled";
inline constexpr std::string_view statusReady = "statusReady";
inline constexpr std::string_view statusConnecting = "statusConnecting";
inline constexpr std::string_view statusOffline = "statusOffline";

// Tray menu.
inline constexpr std::string_view trayOpen = "trayOpen";
inline constexpr std::string_view trayCopyId = "trayCopyId";
inline constexpr std::string_view trayRenew = "trayRenew";
inline constexpr std::string_view trayAcceptIncoming = "trayAcceptIncoming";
inline constexpr std::string_view trayEndAll = "trayEndAll";
inline constexpr std::string_view traySettings = "traySettings";
inline constexpr std::string_view trayQuit = "trayQuit";

// History page.
inline constexpr std::string_view historyTitle = "historyTitle";
inline constexpr std::string_view historyClear = "historyClear";
inline constexpr std::string_view historyEmpty = "historyEmpty";
inline constexpr std::string_view historyIncoming = "historyIncoming";
inline constexpr std::string_view historyOutgoing = "historyOutgoing";
inline constexpr std::string_view historyViaRelay = "historyViaRelay";
inline constexpr std::string_view historyDirect = "historyDirect";
inline constexpr std::string_view minutesSuffix = "minutesSuffix";

// Relative dates.
inline constexpr std::string_view dateNever = "dateNever";
inline constexpr std::string_view dateJustNow = "dateJustNow";

// Shared controls.
inline constexpr std::string_view dismiss = "dismiss";
inline constexpr std::string_view close = "close";

// Home screen and connect sheet.
inline constexpr std::string_view homeThisDevice = "homeThisDevice";
inline constexpr std::string_view homeThisDeviceSubtitle = "homeThisDeviceSubtitle";
inline constexpr std::string_view copy = "copy";
inline constexpr std::string_view copied = "copied";
inline constexpr std::string_view homeSessionPassword = "homeSessionPassword";
inline constexpr std::string_view shareInvitation = "shareInvitation";
inline constexpr std::string_view renew = "renew";
inline constexpr std::string_view permissionsAssistant = "permissionsAssistant";
inline constexpr std::string_view toGrant = "toGrant";
inline constexpr std::string_view controlDevice = "controlDevice";
inline constexpr std::string_view controlDeviceSubtitle = "controlDeviceSubtitle";
inline constexpr std::string_view connect = "connect";
inline constexpr std::string_view transferFilesOnly = "transferFilesOnly";
inline constexpr std::string_view viewOnly = "viewOnly";
inline constexpr std::string_view idDoesNotExist = "idDoesNotExist";
inline constexpr std::string_view noDeviceSaved = "noDeviceSaved";
inline constexpr std::string_view sessionInProgress = "sessionInProgress";
inline constexpr std::string_view offline = "offline";
inline constexpr std::string_view resume = "resume";
inline constexpr std::string_view idIsOwn = "idIsOwn";
inline constexpr std::string_view remoteDevicePassword = "remoteDevicePassword";
inline constexpr std::string_view remotePasswordHint = "remotePasswordHint";
inline constexpr std::string_view rememberPassword = "rememberPassword";
inline constexpr std::string_view rememberPasswordNote = "rememberPasswordNote";
inline constexpr std::string_view somethingWentWrong = "somethingWentWrong";

// App shell: request dialog, session page, settings and address-book pages.
inline constexpr std::string_view incomingTitle = "incomingTitle";
inline constexpr std::string_view incomingSubtitle = "incomingSubtitle";
inline constexpr std::string_view idPrefix = "idPrefix";
inline constexpr std::string_view refuse = "refuse";
inline constexpr std::string_view accept = "accept";
inline constexpr std::string_view endSession = "endSession";
inline constexpr std::string_view language = "language";
inline constexpr std::string_view theme = "theme";
inline constexpr std::string_view themeSystem = "themeSystem";
inline constexpr std::string_view themeLight = "themeLight";
inline constexpr std::string_view themeDark = "themeDark";
inline constexpr std::string_view profile = "profile";
inline constexpr std::string_view security = "security";
inline constexpr std::string_view acceptIncomingSwitch = "acceptIncomingSwitch";

// Session screen and remote view.
inline constexpr std::string_view sessionWaitingAcceptance = "sessionWaitingAcceptance";
inline constexpr std::string_view sessionConnecting = "sessionConnecting";
inline constexpr std::string_view sessionCancel = "sessionCancel";
inline constexpr std::string_view sessionControlUnavailable = "sessionControlUnavailable";
inline constexpr std::string_view sessionRecordingBadge = "sessionRecordingBadge";
inline constexpr std::string_view sessionWithPrefix = "sessionWithPrefix";
inline constexpr std::string_view sessionViaRelayPrefix = "sessionViaRelayPrefix";
inline constexpr std::string_view sessionDirectPrefix = "sessionDirectPrefix";
inline constexpr std::string_view sessionMsSuffix = "sessionMsSuffix";
inline constexpr std::string_view sessionEndShort = "sessionEndShort";
inline constexpr std::string_view sessionToolView = "sessionToolView";
inline constexpr std::string_view sessionToolControl = "sessionToolControl";
inline constexpr std::string_view sessionScreenPrefix = "sessionScreenPrefix";
inline constexpr std::string_view sessionScreenOf = "sessionScreenOf";
inline constexpr std::string_view sessionToolFiles = "sessionToolFiles";
inline constexpr std::string_view sessionToolChat = "sessionToolChat";
inline constexpr std::string_view sessionToolMicrophone = "sessionToolMicrophone";
inline constexpr std::string_view sessionToolCamera = "sessionToolCamera";
inline constexpr std::string_view sessionToolCtrlAltDel = "sessionToolCtrlAltDel";
inline constexpr std::string_view sessionToolRecording = "sessionToolRecording";
inline constexpr std::string_view sessionToolRecord = "sessionToolRecord";
inline constexpr std::string_view sessionToolPrivacy = "sessionToolPrivacy";
inline constexpr std::string_view sessionToolActions = "sessionToolActions";
inline constexpr std::string_view sessionToolLink = "sessionToolLink";
inline constexpr std::string_view sessionToolScreenshot = "sessionToolScreenshot";
inline constexpr std::string_view sessionToolClipboard = "sessionToolClipboard";
inline constexpr std::string_view sessionToolLock = "sessionToolLock";
inline constexpr std::string_view sessionQualityFluid = "sessionQualityFluid";
inline constexpr std::string_view sessionQualityBalanced = "sessionQualityBalanced";
inline constexpr std::string_view sessionQualityQuality = "sessionQualityQuality";
inline constexpr std::string_view sessionActionLock = "sessionActionLock";
inline constexpr std::string_view sessionActionTaskManager = "sessionActionTaskManager";
inline constexpr std::string_view sessionActionReboot = "sessionActionReboot";
inline constexpr std::string_view sessionActionRebootSafe = "sessionActionRebootSafe";
inline constexpr std::string_view sessionActionShutdown = "sessionActionShutdown";
inline constexpr std::string_view sessionErrorPrefix = "sessionErrorPrefix";
inline constexpr std::string_view sessionMicOn = "sessionMicOn";
inline constexpr std::string_view sessionMicOff = "sessionMicOff";
inline constexpr std::string_view sessionMediaUnavailable = "sessionMediaUnavailable";
inline constexpr std::string_view sessionCameraOn = "sessionCameraOn";
inline constexpr std::string_view sessionCameraOff = "sessionCameraOff";
inline constexpr std::string_view sessionLinked = "sessionLinked";
inline constexpr std::string_view sessionLinkRefused = "sessionLinkRefused";
inline constexpr std::string_view sessionClipboardSynced = "sessionClipboardSynced";
inline constexpr std::string_view sessionTransfers = "sessionTransfers";
inline constexpr std::string_view sessionTransferDone = "sessionTransferDone";
inline constexpr std::string_view sessionControlDenied = "sessionControlDenied";
inline constexpr std::string_view sessionFingerprintTitle = "sessionFingerprintTitle";
inline constexpr std::string_view sessionFingerprintText = "sessionFingerprintText";
inline constexpr std::string_view sessionEncrypted = "sessionEncrypted";
inline constexpr std::string_view sessionOk = "sessionOk";
inline constexpr std::string_view sessionErrHostOffline = "sessionErrHostOffline";
inline constexpr std::string_view sessionErrSignalingOffline = "sessionErrSignalingOffline";
inline constexpr std::string_view sessionErrBadPassword = "sessionErrBadPassword";
inline constexpr std::string_view sessionErrDeclined = "sessionErrDeclined";
inline constexpr std::string_view sessionErrTimeout = "sessionErrTimeout";
inline constexpr std::string_view sessionErrBusy = "sessionErrBusy";
inline constexpr std::string_view sessionErrBlocked = "sessionErrBlocked";
inline constexpr std::string_view sessionErrIncomingDisabled = "sessionErrIncomingDisabled";
inline constexpr std::string_view sessionErrRateLimitedPrefix = "sessionErrRateLimitedPrefix";
inline constexpr std::string_view sessionErrRateLimitedSuffix = "sessionErrRateLimitedSuffix";
inline constexpr std::string_view sessionErrEndedByHost = "sessionErrEndedByHost";
inline constexpr std::string_view sessionErrEndedByClient = "sessionErrEndedByClient";
inline constexpr std::string_view sessionErrNetwork = "sessionErrNetwork";

// Session panels and host-side views.
inline constexpr std::string_view sessionChatHint = "sessionChatHint";
inline constexpr std::string_view sessionChatSend = "sessionChatSend";
inline constexpr std::string_view filesSendFile = "filesSendFile";
inline constexpr std::string_view filesRemoteDevice = "filesRemoteDevice";
inline constexpr std::string_view filesDownload = "filesDownload";
inline constexpr std::string_view filesTooLarge = "filesTooLarge";
inline constexpr std::string_view statsFps = "statsFps";
inline constexpr std::string_view statsMbits = "statsMbits";
inline constexpr std::string_view hostControlledBy = "hostControlledBy";
inline constexpr std::string_view hostWatchedBy = "hostWatchedBy";
inline constexpr std::string_view hostStop = "hostStop";
inline constexpr std::string_view hostSessionInProgress = "hostSessionInProgress";
inline constexpr std::string_view hostSessionSubtitle = "hostSessionSubtitle";
inline constexpr std::string_view hostViewing = "hostViewing";
inline constexpr std::string_view rightControl = "rightControl";
inline constexpr std::string_view rightFiles = "rightFiles";
inline constexpr std::string_view rightClipboard = "rightClipboard";
inline constexpr std::string_view rightAudio = "rightAudio";
inline constexpr std::string_view rightRecord = "rightRecord";
inline constexpr std::string_view hostMore = "hostMore";
inline constexpr std::string_view hostExpandWindow = "hostExpandWindow";
// "{name}" stands for the peer's display name.
inline constexpr std::string_view hostCameraCaption = "hostCameraCaption";

inline constexpr std::array all = {
    appTitle,        navHome,          navAddressBook,     navHistory,        navSettings,
    sessionsHeading, versionPrefix,    statusIncomingDisabled, statusReady,   statusConnecting,
    statusOffline,   trayOpen,         trayCopyId,         trayRenew,         trayAcceptIncoming,
    trayEndAll,      traySettings,     trayQuit,           historyTitle,      historyClear,
    historyEmpty,    historyIncoming,  historyOutgoing,    historyViaRelay,   historyDirect,
    minutesSuffix,   dateNever,        dateJustNow,        dismiss,           close,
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
    statsFps,
    statsMbits,
    hostControlledBy,
    hostWatchedBy,
    hostStop,
    hostSessionInProgress,
    hostSessionSubtitle,
    hostViewing,
    rightControl,
    rightFiles,
    rightClipboard,
    rightAudio,
    rightRecord,
    hostMore,
    hostExpandWindow,
    hostCameraCaption,
};

}  // namespace vx::L10nKey
