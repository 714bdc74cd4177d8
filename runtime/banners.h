// The three banner texts and BannerText, the slot through which the scroller learns what to show.
#pragma once
#include "../platform/short_string.h"

extern ShortString<255> BannerText;  // starts out holding TitleBanner; written only by the driver
extern const ShortString<255> TitleBanner;
extern const ShortString<255> FarewellBanner;
extern const ShortString<255> FailureBanner;
