// The window draws its face, intro and hint pictures and its glyphs straight from these files,
// and its controls sit on the face's panel; these checks guard what the window relies on.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// PICTURES_DIR has to be defined by the build as a string literal; without it this does not
// compile.
QString picturePath(const char* name) {
    return QString(PICTURES_DIR) + "/" + name;
}

// A file that cannot be opened gives an empty array, just as an empty file does, so callers check
// the size before they read bytes by index.
QByteArray readAll(const char* name) {
    QFile f(picturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The cast matters where char is signed: 0xFF would otherwise widen to 0xFFFFFFFF and match no
// marker. The index is not checked here; callers must keep it inside the data.
unsigned byteAt(const QByteArray& d, qsizetype i) {
    return static_cast<unsigned char>(d.at(i));
}

// Most significant byte first, as JPEG and PNG store numbers: bytes 0x02 0x58 give 600.
unsigned be16(const QByteArray& d, qsizetype i) {
    return byteAt(d, i) << 8 | byteAt(d, i + 1);
}

unsigned be32(const QByteArray& d, qsizetype i) {
    return be16(d, i) << 16 | be16(d, i + 2);
}

struct FrameHeader {
    unsigned marker = 0;  // 0xC0 for baseline
    unsigned precision = 0;
    unsigned width = 0, height = 0, components = 0;
};

// Walks the JPEG marker segments up to the start of the scan and returns the frame header.
std::optional<FrameHeader> jpegFrame(const QByteArray& d) {
    if (d.size() < 4 || be16(d, 0) != 0xFFD8)
        return std::nullopt;
    qsizetype i = 2;
    // Four bytes must remain: two for the marker and two for the segment length read below.
    while (i + 4 <= d.size()) {
        if (byteAt(d, i) != 0xFF)
            return std::nullopt;
        unsigned marker = byteAt(d, i + 1);
        // Any number of 0xFF bytes may come before a marker code. Stepping by one keeps the last
        // of them as the prefix: at FF FF C0 the next pass sees FF C0.
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA)  // start of scan: no frame header before it
            return std::nullopt;
        unsigned length = be16(d, i + 2);
        // C4, C8 and CC lie inside the frame marker range but are not frame headers (C4 holds
        // Huffman tables, CC arithmetic coding conditions), so they are skipped like other
        // segments.
        bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
        if (isFrame) {
            // The last byte read below is at i + 9, the component count.
            if (i + 10 > d.size())
                return std::nullopt;
            // The segment stores height before width, so the offsets run 7 then 5 to fit the order
            // of the struct's fields.
            return FrameHeader{marker, byteAt(d, i + 4), be16(d, i + 7), be16(d, i + 5),
                               byteAt(d, i + 9)};
        }
        // The stored length counts its own two bytes but not the marker's two: a segment at 2 with
        // length 16 is followed by one at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

struct JpegCase {
    const char* name;
    unsigned width, height;
};

// The frame header is read from the raw bytes because a decoded QImage no longer tells a baseline
// file from a progressive one. The decode afterwards shows that the data behind the header is
// readable too.
TEST(Pictures, JpegPicturesAreBaselineTrueColourAtTheirSizes) {
    for (const JpegCase& c : {JpegCase{"face.jpg", 600, 400}, JpegCase{"intro.jpg", 600, 400},
                              JpegCase{"hint.jpg", 513, 248}}) {
        SCOPED_TRACE(c.name);
        const QByteArray data = readAll(c.name);
        ASSERT_FALSE(data.isEmpty());
        auto frame = jpegFrame(data);
        ASSERT_TRUE(frame.has_value()) << "no frame header";
        EXPECT_EQ(frame->marker, 0xC0u) << "not a baseline frame";
        EXPECT_EQ(frame->precision, 8u);
        EXPECT_EQ(frame->components, 3u);
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
        QImage img;
        ASSERT_TRUE(img.loadFromData(data, "JPG"));
        EXPECT_EQ(img.size(), QSize(int(c.width), int(c.height)));
    }
}

TEST(Pictures, PngGlyphsAreRgbaNotInterlacedAtTheirSizes) {
    struct PngCase {
        const char* name;
        unsigned size;
    };
    const PngCase cases[] = {{"btn1.png", 55},   {"btn2.png", 55},   {"btn3.png", 55},
                             {"btn4.png", 55},   {"btn5.png", 55},   {"btn6.png", 55},
                             {"btn7.png", 55},   {"search.png", 30}, {"icon16.png", 16},
                             {"icon32.png", 32}};
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = readAll(c.name);
        // 33 bytes are the 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4
        // checksum), so every fixed offset below is in range.
        ASSERT_GE(data.size(), 33);
        ASSERT_EQ(data.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        ASSERT_EQ(data.mid(12, 4), QByteArray("IHDR"));
        EXPECT_EQ(be32(data, 16), c.size);
        EXPECT_EQ(be32(data, 20), c.size);
        EXPECT_EQ(byteAt(data, 24), 8u) << "bit depth";
        // Colour type 6 is red, green and blue with a full alpha channel.
        EXPECT_EQ(byteAt(data, 25), 6u) << "colour type";
        EXPECT_EQ(byteAt(data, 28), 0u) << "interlace method";
        QImage img;
        ASSERT_TRUE(img.loadFromData(data, "PNG"));
        EXPECT_TRUE(img.hasAlphaChannel());
    }
}

// Largest distance of any channel from 244 over a rectangle given in window coordinates;
// the face lies at (9, 8) in the window.
int worstPanelError(const QImage& face, const QRect& client) {
    int worst = 0;
    // Window to picture coordinates: the grid's corner (48, 88) becomes (39, 80). QRect's bottom()
    // and right() are the last pixels inside, hence the <= in both loops.
    const QRect r = client.translated(-9, -8);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = face.pixelColor(x, y);
            for (int v : {c.red(), c.green(), c.blue()})
                worst = std::max(worst, std::abs(v - 244));
        }
    return worst;
}

TEST(Pictures, ControlsLieOnThePanelGrey) {
    QImage face(picturePath("face.jpg"));
    ASSERT_FALSE(face.isNull());
    struct Place {
        const char* what;
        QRect client;
    };
    // Rectangles are in window coordinates. The record buttons' width is six steps of 74 and a
    // last 75, 519 in all, so the row covers x from 50 to 568.
    const Place places[] = {
        {"letter box", QRect(48, 64, 145, 21)},
        {"search label", QRect(260, 67, 49, 13)},
        {"search box", QRect(310, 64, 121, 21)},
        {"grid", QRect(48, 88, 521, 185)},
        {"record buttons", QRect(50, 277, 74 * 6 + 75, 78)},
        {"hint picture", QRect(52, 91, 513, 248)},
    };
    for (const Place& p : places)
        EXPECT_LE(worstPanelError(face, p.client), 2) << p.what;
}

TEST(Pictures, HintGroundMergesWithThePanel) {
    QImage hint(picturePath("hint.jpg"));
    ASSERT_FALSE(hint.isNull());
    // Its rim, where it meets the panel, is the panel's grey.
    int worst = 0;
    for (int y = 0; y < hint.height(); ++y)
        for (int x = 0; x < hint.width(); ++x) {
            // The rim is four pixels wide; at a width of 513 that is x below 4 or from 509 on. The
            // inside may have any colour.
            bool rim = x < 4 || y < 4 || x >= hint.width() - 4 || y >= hint.height() - 4;
            if (!rim)
                continue;
            const QColor c = hint.pixelColor(x, y);
            for (int v : {c.red(), c.green(), c.blue()})
                worst = std::max(worst, std::abs(v - 244));
        }
    EXPECT_LE(worst, 2);
}

// Red must lead both other channels by more than 80, so white and the panel's grey fail however
// bright they are.
bool isRed(QColor c) {
    return c.red() > 150 && c.red() > c.green() + 80 && c.red() > c.blue() + 80;
}

// The lead over red keeps out greys and white; the floor on green keeps out deep blues such as (0,
// 0, 255).
bool isLightBlue(QColor c) {
    return c.blue() > 200 && c.blue() > c.red() + 30 && c.green() > 150;
}

// Points here are the pictures' own pixels, without the (9, 8) offset that the face has in the
// window.
TEST(Pictures, DrawnTitleButtonsLieUnderTheirSpots) {
    QImage face(picturePath("face.jpg"));
    QImage intro(picturePath("intro.jpg"));
    ASSERT_FALSE(face.isNull());
    ASSERT_FALSE(intro.isNull());
    // Red ground of the close button left of its white cross, at its left and right ends.
    for (QPoint p : {QPoint(543, 29), QPoint(568, 29), QPoint(556, 23), QPoint(556, 35)}) {
        EXPECT_TRUE(isRed(face.pixelColor(p))) << "face close at " << p.x() << "," << p.y();
        EXPECT_TRUE(isRed(intro.pixelColor(p))) << "intro close at " << p.x() << "," << p.y();
    }
    // The white cross in the middle of the close button.
    EXPECT_GT(qGray(face.pixel(556, 29)), 200);
    // Light-blue minimise button on the face.
    for (QPoint p : {QPoint(514, 26), QPoint(535, 26)})
        EXPECT_TRUE(isLightBlue(face.pixelColor(p))) << "face minimise at " << p.x();
    // Plain card there on the intro: it looks like the card just left of that place.
    int worst = 0;
    for (int y = 22; y <= 36; ++y)
        for (int x = 511; x <= 538; ++x) {
            // Each pixel is compared with the one at x = 505 in its own row, so shading that runs
            // from top to bottom does not count as a difference.
            const QColor c = intro.pixelColor(x, y), beside = intro.pixelColor(505, y);
            worst = std::max({worst, std::abs(c.red() - beside.red()),
                              std::abs(c.green() - beside.green()),
                              std::abs(c.blue() - beside.blue())});
        }
    EXPECT_LE(worst, 16) << "something is drawn at the intro's minimise place";
    // Outside the buttons the title bar is not red.
    EXPECT_FALSE(isRed(face.pixelColor(538, 29)));
    // With the red points at 543 and 568, the misses at 538 and 574 pin both side edges of the
    // button to within a few pixels.
    EXPECT_FALSE(isRed(face.pixelColor(574, 29)));
}

TEST(Pictures, GlyphsHaveTransparentCornersAndCutOffRows) {
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "btn" + std::to_string(i) + ".png";
        SCOPED_TRACE(name);
        QImage g(picturePath(name.c_str()));
        ASSERT_FALSE(g.isNull());
        // (6, 6) and (48, 48) are about 29.7 pixels from the centre (27, 27), outside a disc that
        // just fills the 55-pixel square; (27, 2), tested below, is only 25 away.
        for (QPoint p : {QPoint(0, 0), QPoint(54, 0), QPoint(0, 54), QPoint(54, 54),
                         QPoint(6, 6), QPoint(48, 48)})
            EXPECT_EQ(qAlpha(g.pixel(p)), 0) << p.x() << "," << p.y();
        EXPECT_EQ(qAlpha(g.pixel(27, 27)), 255);
        EXPECT_EQ(qAlpha(g.pixel(27, 2)), 255) << "disc reaches the top";
    }
    QImage search(picturePath("search.png"));
    ASSERT_FALSE(search.isNull());
    // ASSERT stops at the first pixel that is not clear, instead of reporting up to 120 of them.
    for (int y = 26; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(qAlpha(search.pixel(x, y)), 0) << x << "," << y;
    int opaque = 0;
    // Counts fully opaque pixels among the 780 above the cleared rows; a wholly transparent
    // picture would pass the loop before this one.
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 30; ++x)
            opaque += qAlpha(search.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 100) << "the glyph shows above the cut-off rows";
}

}  // namespace
