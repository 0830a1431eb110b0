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

// Home cards, invitation, link confirmation, request dialog and hosted-session card.
inline constexpr std::string_view homeAddressBook = "homeAddressBook";
inline constexpr std::string_view linkDeviceTitle = "linkDeviceTitle";
inline constexpr std::string_view linkDeviceBody = "linkDeviceBody";
inline constexpr std::string_view linkDeviceConfirm = "linkDeviceConfirm";
inline constexpr std::string_view linkDeviceCancel = "linkDeviceCancel";
inline constexpr std::string_view incomingInAddressBook = "incomingInAddressBook";
inline constexpr std::string_view badgeKnown = "badgeKnown";
inline constexpr std::string_view badgeUnknown = "badgeUnknown";
inline constexpr std::string_view incomingWarning = "incomingWarning";
inline constexpr std::string_view allowControl = "allowControl";
inline constexpr std::string_view allowFiles = "allowFiles";
inline constexpr std::string_view allowRecording = "allowRecording";
inline constexpr std::string_view hostedTitle = "hostedTitle";
inline constexpr std::string_view hostedSubtitle = "hostedSubtitle";
inline constexpr std::string_view hostConnecting = "hostConnecting";
inline constexpr std::string_view badgeViewing = "badgeViewing";
inline constexpr std::string_view rightControl = "rightControl";
inline constexpr std::string_view rightFiles = "rightFiles";
inline constexpr std::string_view rightClipboard = "rightClipboard";
inline constexpr std::string_view rightAudio = "rightAudio";
inline constexpr std::string_view rightRecording = "rightRecording";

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
    hostConnecting,
    badgeViewing,
    rightControl,
    rightFiles,
    rightClipboard,
    rightAudio,
    rightRecording,
};

}  // namespace vx::L10nKey
