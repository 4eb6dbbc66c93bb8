// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/TextIds.h"

namespace s::lang::text_id {

namespace {

// The entries follow the header's declaration order, not numeric order: kStatusReady (609450)
// comes after kAboutTellDevelopers (701300), so callers must not search this list as if it were
// sorted.
constexpr std::int32_t kProgramTextIds[] = {
    kMakerWebAddress,
    kSoftwarePageAddress,
    kTellDevelopersAddress,
    kMoreSoftware,
    kMoreSoftwareAddress,
    kTranslatorsAddress,
    kProgramIdentity,
    kProgramTitle,
    kVersion,
    kLastUpdated,
    kDonationQuestion,
    kDonationLink,
    kDonationAddress,
    kAboutVersionCaption,
    kAboutLastUpdatedCaption,
    kAboutUrlCaption,
    kAboutTitle,
    kAboutClose,
    kViewMenu,
    kViewKeepOnTop,
    kViewRightClickTransform,
    kViewEasyDrag,
    kViewCloseByWheelClick,
    kViewKeepTags,
    kViewSaveBeside,
    kViewSaveToFolder,
    kViewSkipConverted,
    kLanguageMenu,
    kLanguageTranslate,
    kAboutMenu,
    kAboutVersionInformation,
    kAboutSoftwarePage,
    kAboutTellDevelopers,
    kStatusReady,
    kStatusDone,
    kKeepOnTopCheckBox,
    kDropBoxCaption,
    kDropBoxText,
    kDropBoxFileTypes,
    kOpenFiles,
    kAudioAndVideoFiles,
    kAllFiles,
    kConvertToLabel,
    kAdvancedOptions,
    kMinimize,
    kCancel,
    kProgressName,
    kConversionFailed,
    kInputFile,
    kOutputFile,
    kError,
    kContactDevelopers,
    kSorry,
    kInputNotSupported,
    kUnknownError,
    kSendErrorFile,
    kContactLine,
};

// The six link texts, including kDonationAddress from the identity group. kMoreSoftware is left
// out because it is a menu item's text, not a page name.
constexpr std::int32_t kPageTextIds[] = {
    kMakerWebAddress,     kSoftwarePageAddress, kTellDevelopersAddress,
    kMoreSoftwareAddress, kTranslatorsAddress,  kDonationAddress,
};

} // namespace

// The span views the static array directly, so it stays valid for the program's whole run and
// copies nothing.
std::span<const std::int32_t> programTextIds() {
    return kProgramTextIds;
}

std::span<const std::int32_t> pageTextIds() {
    return kPageTextIds;
}

} // namespace s::lang::text_id
