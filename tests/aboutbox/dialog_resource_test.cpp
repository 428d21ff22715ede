// The about box's dialog resource 101 and its lookup.
#include <gtest/gtest.h>

#include <string>

#include "about_box.h"
#include "dialog_resource.h"
#include "link_targets.h"
#include "module_handle.h"

namespace {

using twkabout::ControlKind;
using twkabout::DialogControl;

// One expected row per control; the id -1 marks controls that have no id of their own.
struct ExpectedControl {
    int id;
    ControlKind kind;
    unsigned style;
    std::string text;
    int x, y, cx, cy;
};

// Sizes are in dialog units, and the style is the four flags combined.
TEST(DialogResource, HasTheCaptionSizeFontAndStyle) {
    const twkabout::DialogResource& d = twkabout::AboutDialogResource();
    EXPECT_EQ(d.id, 101);
    EXPECT_STREQ(d.caption, "Tarnwick");
    EXPECT_STREQ(d.fontName, "MS Sans Serif");
    EXPECT_EQ(d.fontPoints, 8);
    EXPECT_EQ(d.cx, 256);
    EXPECT_EQ(d.cy, 246);
    EXPECT_EQ(d.style, twkabout::kDialogModalFrame | twkabout::kDialogCentred | twkabout::kDialogCaption |
                           twkabout::kDialogSystemMenu);
}

// Controls are compared by index, so their order is part of what is checked. Texts are compared as
// std::string, so the resource's text must end with a terminating zero.
TEST(DialogResource, HasTheTenControlsInOrder) {
    using namespace twkabout;
    const unsigned centredGroup = kStyleCentred | kStyleGroup;
    const unsigned link = kStyleTabStop | kStyleClientEdge;
    const ExpectedControl expected[] = {
        {2, ControlKind::PushButton, kStyleTabStop, "Close", 106, 229, 43, 14},
        {-1, ControlKind::StaticText, centredGroup, "Tarnwick for Win 95/98/2000/NT", 7, 9, 242, 9},
        {1002, ControlKind::StaticText, centredGroup, "-", 7, 30, 242, 8},
        {-1, ControlKind::StaticText, centredGroup, "Visit the TWK web site at", 5, 63, 245, 8},
        {-1, ControlKind::StaticText, centredGroup, "to find news, sets, docs and the latest release of TWK", 6, 91,
         244, 8},
        {-1, ControlKind::StaticText, centredGroup,
         "Your comments, suggestions and bug reports are welcome. Just write to:", 6, 105, 244, 9},
        {1004, ControlKind::PushButton, link, kMailLinkCaption, 99, 116, 57, 16},
        {1005, ControlKind::PushButton, link, kWebLinkTarget, 80, 73, 94, 16},
        {-1, ControlKind::GroupBox, kStyleNone, "", 4, 0, 248, 53},
        {-1, ControlKind::GroupBox, kStyleNone, "Web site", 4, 55, 248, 81},
    };
    const twkabout::DialogResource& d = twkabout::AboutDialogResource();
    // The ASSERT stops the test before the loop could read past the ten expected rows.
    ASSERT_EQ(d.controlCount, 10u);
    for (std::size_t i = 0; i < d.controlCount; ++i) {
        SCOPED_TRACE(i);
        const DialogControl& c = d.controls[i];
        const ExpectedControl& e = expected[i];
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(std::string(c.text), e.text);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
    }
}

// Both targets come from macros set at build time. The mail caption is the mail target with a
// leading "mailto:" dropped when it is there, while button 1005 shows the web target itself.
TEST(DialogResource, LinkButtonCaptionsShowTheTwoAddresses) {
    EXPECT_EQ(std::string(twkabout::kWebLinkTarget), TWKABOUT_TEST_WEB_LINK);
    EXPECT_EQ(std::string(twkabout::kMailLinkTarget), TWKABOUT_TEST_MAIL_LINK);
    const std::string mail = TWKABOUT_TEST_MAIL_LINK;
    // rfind(..., 0) == 0 tests for a prefix, and substr(7) skips the seven characters of
    // "mailto:".
    const std::string address = mail.rfind("mailto:", 0) == 0 ? mail.substr(7) : mail;
    EXPECT_EQ(std::string(twkabout::kMailLinkCaption), address);
}

// The lookup succeeds only for the integer id 101, made by MAKEINTRESOURCEA, in this library's
// module. The neighbouring ids 100 and 102, the string "101", a null module and a different handle
// all give nullptr.
TEST(DialogResource, IsFoundOnlyUnderId101InTheLibrarysModule) {
    const HINSTANCE module = ModuleOfAddress(reinterpret_cast<const void*>(&OpenAboutBox));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(twkabout::FindDialogResource(module, MAKEINTRESOURCEA(101)), &twkabout::AboutDialogResource());
    EXPECT_EQ(twkabout::FindDialogResource(module, MAKEINTRESOURCEA(100)), nullptr);
    EXPECT_EQ(twkabout::FindDialogResource(module, MAKEINTRESOURCEA(102)), nullptr);
    EXPECT_EQ(twkabout::FindDialogResource(module, "101"), nullptr);
    EXPECT_EQ(twkabout::FindDialogResource(nullptr, MAKEINTRESOURCEA(101)), nullptr);
    // A handle 0x1000 past the library's own serves as a module that is not the library's.
    const HINSTANCE other = reinterpret_cast<HINSTANCE>(reinterpret_cast<ULONG_PTR>(module) + 0x1000);
    EXPECT_EQ(twkabout::FindDialogResource(other, MAKEINTRESOURCEA(101)), nullptr);
}

}  // namespace
