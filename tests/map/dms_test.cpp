// Degree-minute-second text: parsing with its messages, and formatting.
#include "map/dms.h"

#include <gtest/gtest.h>

namespace quill::map {
namespace {

// Shared by the latitude and longitude cases. seconds is the signed total in arc seconds: negative
// for south or west, and unused when a message is expected.
struct LatCase {
    const char* text;
    int32_t seconds;      // when ok
    const char* message;  // nullptr: ok
};

TEST(Dms, Latitudes) {
    // 45*3600 + 30*60 + 15 = 163815 seconds.
    const int32_t v = 45 * 3600 + 30 * 60 + 15;
    // Dashes are optional, but without them the field widths are fixed, so "4530N" is too short
    // and "45301500N" too long. A non-digit gives the bare message with no detail. Degrees may
    // reach 90, and minutes and seconds must be below 60.
    const LatCase cases[] = {
        {"45-30-15N", v, nullptr},
        {"453015N", v, nullptr},
        {"453015S", -v, nullptr},
        {"453015s", -v, nullptr},
        {"453015X", v, nullptr},  // any letter but S is north
        {"00-00-00N", 0, nullptr},
        {"90-00-00S", -90 * 3600, nullptr},
        {"95-00-00N", 0, "Invalid Latitude: degrees out of range"},
        {"4530N", 0, "Invalid Latitude: Incorrect format"},
        {"45301500N", 0, "Invalid Latitude: Incorrect format"},
        {"45A015N", 0, "Invalid Latitude"},
        {"456015N", 0, "Invalid Latitude: minutes out of range"},
        {"453060N", 0, "Invalid Latitude: seconds out of range"},
        {"", 0, "Invalid Latitude: Incorrect format"},
    };
    for (const LatCase& c : cases) {
        Result<int32_t> r = ParseLatitude(c.text);
        if (c.message) {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.status().message(), c.message) << c.text;
            // Every parse failure uses kInvalidArgument, whatever its message.
            EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
        } else {
            ASSERT_TRUE(r.ok()) << c.text << ": " << r.status().message();
            EXPECT_EQ(*r, c.seconds) << c.text;
        }
    }
}

TEST(Dms, Longitudes) {
    // Longitude degrees take three digits and may reach 180. Without a hemisphere letter the text
    // is a format error.
    const LatCase cases[] = {
        {"1203015W", -(120 * 3600 + 30 * 60 + 15), nullptr},
        {"120-30-15E", 120 * 3600 + 30 * 60 + 15, nullptr},
        {"180-00-00w", -180 * 3600, nullptr},
        {"181-00-00E", 0, "Invalid Longitude: degrees out of range"},
        {"1203015", 0, "Invalid Longitude: Incorrect format"},
        {"12A3015E", 0, "Invalid Longitude"},
        {"120-60-00E", 0, "Invalid Longitude: minutes out of range"},
        {"120-00-75E", 0, "Invalid Longitude: seconds out of range"},
    };
    for (const LatCase& c : cases) {
        Result<int32_t> r = ParseLongitude(c.text);
        if (c.message) {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.status().message(), c.message) << c.text;
        } else {
            ASSERT_TRUE(r.ok()) << c.text << ": " << r.status().message();
            EXPECT_EQ(*r, c.seconds) << c.text;
        }
    }
}

TEST(Dms, FormattingPadsWithZeros) {
    // Latitude degrees are padded to two digits and longitude degrees to three. Zero and positive
    // values format as north or east.
    EXPECT_EQ(FormatLatitude(1800), "00-30-00N");
    EXPECT_EQ(FormatLatitude(-(45 * 3600 + 5)), "45-00-05S");
    EXPECT_EQ(FormatLongitude(3600), "001-00-00E");
    EXPECT_EQ(FormatLongitude(-(120 * 3600 + 30 * 60 + 15)), "120-30-15W");
    EXPECT_EQ(FormatLongitude(0), "000-00-00E");
    // Formatting and parsing agree.
    EXPECT_EQ(*ParseLongitude(FormatLongitude(-12345)), -12345);
}

TEST(Dms, DecimalDegreesRoundHalvesToEven) {
    // 1.0 degree is exactly 3600 seconds and -0.5 degree is -1800. Half-second values round to the
    // even second, so 0.5 s gives 0 and 1.5 s gives 2.
    EXPECT_EQ(DegreesToSeconds(1.0), 3600);
    EXPECT_EQ(DegreesToSeconds(-0.5), -1800);
    EXPECT_EQ(DegreesToSeconds(0.5 / 3600), 0);  // 0.5 s
    EXPECT_EQ(DegreesToSeconds(1.5 / 3600), 2);  // 1.5 s
}

}  // namespace
}  // namespace quill::map
