// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

// Ids of the language-pack texts the converter's windows, menus and messages
// show. The texts of the formats and their options are named by the
// conversion catalogue (pelorin/convert).
namespace s::lang::text_id {

// The pages the links open: each text is the file name of a page shipped
// with the programs (LocalPages), the same in every language.
inline constexpr std::int32_t kMakerWebAddress = 101000;
inline constexpr std::int32_t kSoftwarePageAddress = 102000;   // About > Software Page
inline constexpr std::int32_t kTellDevelopersAddress = 103000; // About > Tell Developers
inline constexpr std::int32_t kMoreSoftware = 107000;          // About menu item
inline constexpr std::int32_t kMoreSoftwareAddress = 108000;
inline constexpr std::int32_t kTranslatorsAddress = 108500;

// Program identity: the settings key and the window title
inline constexpr std::int32_t kProgramIdentity = 300000;
inline constexpr std::int32_t kProgramTitle = 500000; // the base of the information texts
inline constexpr std::int32_t kVersion = 500010;
inline constexpr std::int32_t kLastUpdated = 500020;
inline constexpr std::int32_t kDonationQuestion = 500089;
inline constexpr std::int32_t kDonationLink = 500090;
inline constexpr std::int32_t kDonationAddress = 500100;

// About window
inline constexpr std::int32_t kAboutVersionCaption = 400010;
inline constexpr std::int32_t kAboutLastUpdatedCaption = 400020;
inline constexpr std::int32_t kAboutUrlCaption = 400080;
inline constexpr std::int32_t kAboutTitle = 400100;
inline constexpr std::int32_t kAboutClose = 400120;

// Menus
inline constexpr std::int32_t kViewMenu = 609000;
inline constexpr std::int32_t kViewKeepOnTop = 609100;
inline constexpr std::int32_t kViewRightClickTransform = 609200;
inline constexpr std::int32_t kViewEasyDrag = 609300;
inline constexpr std::int32_t kViewCloseByWheelClick = 609350;
// Not required of the partial languages: one without it shows English.
inline constexpr std::int32_t kViewKeepTags = 609400;
inline constexpr std::int32_t kViewSaveBeside = 609410;
inline constexpr std::int32_t kViewSaveToFolder = 609420;
inline constexpr std::int32_t kViewSkipConverted = 609430;
inline constexpr std::int32_t kLanguageMenu = 700000;
inline constexpr std::int32_t kLanguageTranslate = 700001;
inline constexpr std::int32_t kAboutMenu = 701000;
inline constexpr std::int32_t kAboutVersionInformation = 701100;
inline constexpr std::int32_t kAboutSoftwarePage = 701200;
inline constexpr std::int32_t kAboutTellDevelopers = 701300;

// Status texts
inline constexpr std::int32_t kStatusReady = 609450;
inline constexpr std::int32_t kStatusDone = 609460;

// Main window
inline constexpr std::int32_t kKeepOnTopCheckBox = 1000000;
inline constexpr std::int32_t kDropBoxCaption = 1001000;
inline constexpr std::int32_t kDropBoxText = 1002000;
inline constexpr std::int32_t kDropBoxFileTypes = 1003000;
// The file chooser a keyboard user opens from the drop box, and its filters.
inline constexpr std::int32_t kOpenFiles = 1001100;
inline constexpr std::int32_t kAudioAndVideoFiles = 1001110;
inline constexpr std::int32_t kAllFiles = 1001120;
inline constexpr std::int32_t kConvertToLabel = 1004000;
inline constexpr std::int32_t kAdvancedOptions = 1005000;
inline constexpr std::int32_t kMinimize = 1006000;
inline constexpr std::int32_t kCancel = 1006050;
// The progress bar's name for screen readers.
inline constexpr std::int32_t kProgressName = 1006060;

// The failure message and report
inline constexpr std::int32_t kConversionFailed = 3001000;
inline constexpr std::int32_t kInputFile = 3002000;
inline constexpr std::int32_t kOutputFile = 3003000;
inline constexpr std::int32_t kError = 3004000;
inline constexpr std::int32_t kContactDevelopers = 3005000;
inline constexpr std::int32_t kSorry = 3006000;
inline constexpr std::int32_t kInputNotSupported = 3007000;
inline constexpr std::int32_t kUnknownError = 3008000;
inline constexpr std::int32_t kSendErrorFile = 3008001;
inline constexpr std::int32_t kContactLine = 3008002;

// Every id above, in the order of this file.
std::span<const std::int32_t> programTextIds();

// The ids above whose texts name a shipped page.
std::span<const std::int32_t> pageTextIds();

} // namespace s::lang::text_id
