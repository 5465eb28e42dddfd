/*
 * Pins the exact text of the requests sent to a DVR, including element order, number format and
 * channel numbering. The static builders take a view pane or plain values and fill a DvrRequest,
 * and Text writes it out. Sizes are held in twips and written as pixels by two helpers, one exact
 * and one rounded, which have a table of their own. The last test covers UnsafeElement, which
 * finds values that would damage the element structure.
 */
#include "dvrprotocol/DvrRequest.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

// Fills only the fields that the view requests use; the connection fields keep their defaults. Top
// and left come before width and height, and all are of the same type, so swapped arguments would
// compile.
UDTTarsenViewPane PaneOf(const char* view, std::int16_t camera, std::int16_t top, std::int16_t left,
                         std::int16_t width, std::int16_t height) {
  UDTTarsenViewPane pane;
  pane.ViewName = QString::fromLatin1(view);
  pane.IndexCamera = camera;
  pane.Top = top;
  pane.Left = left;
  pane.Width = width;
  pane.Height = height;
  return pane;
}

TEST(DvrRequest, BuildsEveryRequestOfTheVocabularyInElementOrder) {
  UDTTarsenViewPane connect;
  connect.LogicalName = QStringLiteral("DVR1");
  connect.IP = QStringLiteral("10.1.1.20");
  connect.PortLiveVideo = 5000;
  connect.UserName = QStringLiteral("op");
  connect.Password = QStringLiteral("pw");
  // IndexCamera counts from 0 and CHANNEL from 1, so camera 3 is written as channel 4. The size is
  // in twips, 15 to a pixel: 9600 gives 640 and 7200 gives 480.
  const UDTTarsenViewPane pane0 = PaneOf("DVR1-VIEW-0", 3, 0, 0, 9600, 7200);
  const UDTTarsenViewPane playback = PaneOf("DVR1-VIEW-16", 0, 0, 0, 9600, 7200);
  // Top and left are written unchanged, as 160 and 213, while width and height are divided by 15.
  // The width of 3200 twips does not divide evenly: CreateView writes 213.333333333333, MoveView
  // 213.
  const UDTTarsenViewPane ninth = PaneOf("DVR1-VIEW-4", 4, 160, 213, 3200, 2400);
  // A size of 1 by 1 goes out as it stands through MoveViewMin; converted from twips it would
  // round to 0.
  const UDTTarsenViewPane minimised = PaneOf("DVR1-VIEW-2", 2, 0, 0, 1, 1);

  // Some differences between the rows are easy to lose. MoveViewMin writes LEFT, TOP, HEIGHT,
  // WIDTH, whereas MoveView writes TOP, LEFT, WIDTH, HEIGHT. Both build HANDLE from the view name,
  // a hyphen and the given string. The trigger requests write the channel they are given without
  // adding one, unlike the live stream requests, which count up from the pane's camera index.
  const struct {
    DvrRequest request;
    const char* text;
  } cases[] = {
      {DvrRequest::Connect(connect),
       "<REQUEST>Connect</REQUEST><VS>DVR1</VS><VSTYPE>TX8100</VSTYPE><ADDRESS>10.1.1.20</ADDRESS>"
       "<PORT>5000</PORT><USERID>op</USERID><PASSWORD>pw</PASSWORD>"},
      {DvrRequest::Close(QStringLiteral("DVR1")), "<REQUEST>Close</REQUEST><VS>DVR1</VS>"},
      {DvrRequest::Close(QString()), "<REQUEST>Close</REQUEST><VS></VS>"},
      {DvrRequest::CreateView(pane0),
       "<REQUEST>CreateView</REQUEST><VIEW>DVR1-VIEW-0</VIEW><TOP>0</TOP><LEFT>0</LEFT><WIDTH>640</WIDTH>"
       "<HEIGHT>480</HEIGHT><RESOLUTION>1CIF</RESOLUTION>"},
      {DvrRequest::CreateView(ninth),
       "<REQUEST>CreateView</REQUEST><VIEW>DVR1-VIEW-4</VIEW><TOP>160</TOP><LEFT>213</LEFT>"
       "<WIDTH>213.333333333333</WIDTH><HEIGHT>160</HEIGHT><RESOLUTION>1CIF</RESOLUTION>"},
      {DvrRequest::MoveView(ninth, QStringLiteral("37522")),
       "<REQUEST>MoveView</REQUEST><VIEW>DVR1-VIEW-4</VIEW><HANDLE>DVR1-VIEW-4-37522</HANDLE><TOP>160</TOP>"
       "<LEFT>213</LEFT><WIDTH>213</WIDTH><HEIGHT>160</HEIGHT>"},
      {DvrRequest::MoveViewMin(minimised, QStringLiteral("5")),
       "<REQUEST>MoveView</REQUEST><VIEW>DVR1-VIEW-2</VIEW><HANDLE>DVR1-VIEW-2-5</HANDLE><LEFT>0</LEFT>"
       "<TOP>0</TOP><HEIGHT>1</HEIGHT><WIDTH>1</WIDTH>"},
      {DvrRequest::BeginLiveStream(pane0, QStringLiteral("DVR1")),
       "<REQUEST>BeginLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>"},
      {DvrRequest::EndLiveStream(pane0, QStringLiteral("DVR1")),
       "<REQUEST>EndLiveStream</REQUEST><VIEW>DVR1-VIEW-0</VIEW><VS>DVR1</VS><CHANNEL>4</CHANNEL>"},
      {DvrRequest::DeleteView(pane0), "<REQUEST>DeleteView</REQUEST><VIEW>DVR1-VIEW-0</VIEW>"},
      {DvrRequest::SearchTerminate(QStringLiteral("DVR1"), playback),
       "<REQUEST>SearchTerminate</REQUEST><VS>DVR1</VS><VIEW>DVR1-VIEW-16</VIEW><CHANNEL>1</CHANNEL>"},
      {DvrRequest::TriggerStart(QStringLiteral("DVR1"), 12),
       "<REQUEST>TriggerStart</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL><FRAMERATE>30</FRAMERATE>"},
      {DvrRequest::TriggerStop(QStringLiteral("DVR1"), QStringLiteral("12")),
       "<REQUEST>TriggerStop</REQUEST><VS>DVR1</VS><CHANNEL>12</CHANNEL>"},
      {DvrRequest::EventPolling(QStringLiteral("DVR1"), true),
       "<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Enable</COMMAND>"},
      {DvrRequest::EventPolling(QStringLiteral("DVR1"), false),
       "<REQUEST>EventPolling</REQUEST><VS>DVR1</VS><COMMAND>Disable</COMMAND>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.request.Text(), QString::fromLatin1(c.text));
}

TEST(DvrRequest, WritesTwipsAsPixelsWithFractionOrRoundedHalfToEven) {
  const struct {
    std::int16_t twips;
    const char* exact;
    const char* whole;
  } cases[] = {{9600, "640", "640"},
               {3200, "213.333333333333", "213"},
               {2400, "160", "160"},
               {1, "0.0666666666666667", "0"},
               {7, "0.466666666666667", "0"},
               {8, "0.533333333333333", "1"},
               {3217, "214.466666666667", "214"},
               {22, "1.46666666666667", "1"},
               {37, "2.46666666666667", "2"}};
  // The exact form keeps 15 significant digits, so 1 twip becomes 0.0666666666666667. The whole
  // form goes to the nearest pixel: 7 twips are 0.47 and give 0, 8 are 0.53 and give 1. A whole
  // number of twips never falls exactly on half a pixel.
  for (const auto& c : cases) {
    EXPECT_EQ(DvrRequest::TwipsAsPixels(c.twips), QString::fromLatin1(c.exact)) << c.twips;
    EXPECT_EQ(DvrRequest::TwipsAsWholePixels(c.twips), QString::fromLatin1(c.whole)) << c.twips;
  }
}

// Angle brackets could end or open an element, and a line break would end the request early, since
// texts are split into lines. Blanks, slashes and hyphens do no harm.
TEST(DvrRequest, NamesTheFirstValueThatWouldBreakOrAddElements) {
  const struct {
    const char* value;
    bool unsafe;
  } cases[] = {{"10.1.1.20", false}, {"", false},    {"a<b", true},          {"a>b", true},
               {"x\rY", true},       {"x\nY", true}, {"DVR 1 / ch-2", false}};
  for (const auto& c : cases) {
    DvrRequest request(QStringLiteral("Close"));
    // The harmless VS comes first, so a hit must name ADDRESS and not simply the first element.
    // Add has to change this request and return it for chaining, as the check below reads the same
    // object.
    request.Add(QStringLiteral("VS"), QStringLiteral("ok"))
        .Add(QStringLiteral("ADDRESS"), QString::fromLatin1(c.value));
    const DvrElement* element = request.UnsafeElement();
    EXPECT_EQ(element != nullptr, c.unsafe) << c.value;
    if (element) {
      EXPECT_EQ(element->name, QStringLiteral("ADDRESS"));
    }
  }
}

}  // namespace
}  // namespace vistrand
