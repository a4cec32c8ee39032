/*
 * Checks that OpenCV pictures reach a Tk photo pixel for pixel and that the Tk image lives as long
 * as its C++ object. Known patterns go in through the constructor, `put` or `show_picture`, and
 * come back through `read` as four-channel RGBA whatever the source had. Refilling a photo keeps
 * its name but takes the new picture's size, which is what lets a label go on showing it.
 */
#include "tk/photo.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "tk_fixture.h"

namespace {

// Every pixel differs from its neighbours and every channel from the others, so a swapped
// channel, a wrong row pitch or a lost row shows.
cv::Mat pattern(int rows, int cols, int channels) {
    // Steps are 7 per column, 31 per row and 85 per channel, cut to a byte: row 12, column 16,
    // channel 2 gives 112 + 372 + 170 = 654, stored as 142.
    cv::Mat m(rows, cols, CV_8UC(channels));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < channels; ++c)
                m.ptr<unsigned char>(y)[x * channels + c] = static_cast<unsigned char>(x * 7 + y * 31 + c * 85);
    return m;
}

cv::Vec4b at(const cv::Mat& rgba, int y, int x) { return rgba.at<cv::Vec4b>(y, x); }

TEST_F(TkTest, APhotoReadsBackThePixelsItWasGiven) {
    // 17 columns of 3 bytes make 51-byte rows, no multiple of four, so wrongly assumed row padding
    // would show.
    const cv::Mat rgb = pattern(13, 17, 3);
    tk::Photo photo(*in, rgb);
    EXPECT_EQ(photo.width(), 17);
    EXPECT_EQ(photo.height(), 13);
    const cv::Mat back = photo.read();
    // `at` reads four bytes per pixel, so another type must stop the test here.
    ASSERT_EQ(back.type(), CV_8UC4);
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b p = rgb.at<cv::Vec3b>(y, x);
            ASSERT_EQ(at(back, y, x), cv::Vec4b(p[0], p[1], p[2], 255)) << y << "," << x;
        }
}

TEST_F(TkTest, APhotoTakesRgbaGreyAndCroppedPictures) {
    tk::Photo photo(*in);

    cv::Mat rgba = pattern(5, 6, 4);
    rgba.at<cv::Vec4b>(2, 3)[3] = 0;  // one transparent pixel
    photo.put(rgba);
    cv::Mat back = photo.read();
    EXPECT_EQ(at(back, 2, 3)[3], 0);
    EXPECT_EQ(at(back, 4, 5), rgba.at<cv::Vec4b>(4, 5));

    const cv::Mat grey = pattern(4, 4, 1);
    photo.put(grey);
    back = photo.read();
    // 2 * 7 + 3 * 31 = 107, expected in red, green and blue alike, with alpha 255.
    const unsigned char g = grey.at<unsigned char>(3, 2);
    EXPECT_EQ(at(back, 3, 2), cv::Vec4b(g, g, g, 255));

    // A crop of a larger grab: rows are further apart than the crop is wide.
    const cv::Mat big = pattern(40, 50, 3);
    const cv::Mat crop = big(cv::Rect(10, 5, 20, 8));
    // The crop's rows hold 60 bytes but start 150 apart; a continuous one would prove nothing.
    ASSERT_FALSE(crop.isContinuous());
    photo.put(crop);
    back = photo.read();
    ASSERT_EQ(back.cols, 20);
    ASSERT_EQ(back.rows, 8);
    const cv::Vec3b p = big.at<cv::Vec3b>(5 + 7, 10 + 19);
    EXPECT_EQ(at(back, 7, 19), cv::Vec4b(p[0], p[1], p[2], 255));
}

TEST_F(TkTest, ReplacingAPictureTakesItsSize) {
    tk::Photo photo(*in, pattern(30, 40, 3));
    photo.put(pattern(3, 4, 3));
    EXPECT_EQ(photo.width(), 4);
    EXPECT_EQ(photo.height(), 3);
    photo.put(cv::Mat());
    EXPECT_EQ(photo.width(), 0);
    EXPECT_EQ(photo.height(), 0);
}

TEST_F(TkTest, APhotoRefusesOtherPixelFormats) {
    tk::Photo photo(*in);
    EXPECT_THROW(photo.put(cv::Mat(2, 2, CV_16UC3)), std::invalid_argument);
    EXPECT_THROW(photo.put(cv::Mat(2, 2, CV_8UC2)), std::invalid_argument);
    EXPECT_THROW(tk::Photo(*in, {"-file", tk::Obj::path("/nonexistent/pelq_icon.png")}), tk::Error);
}

TEST_F(TkTest, APhotoIsDeletedWithItsObjectAndCanBeShown) {
    std::string name;
    {
        tk::Photo photo(*in, pattern(8, 8, 3));
        name = photo.name();
        auto label = top.make("ttk::label", "l", {"-image", photo.name()});
        EXPECT_EQ(label.cget("-image").str(), name);
        // `moved` goes first at the end of the block and deletes the image; the emptied `photo`
        // must not delete it again.
        tk::Photo moved = std::move(photo);
        EXPECT_EQ(moved.name(), name);
    }
    // `lsearch` gives -1 for a name it cannot find.
    EXPECT_FALSE(in->call({"lsearch", "-exact", in->call({"image", "names"}), name}).to_int() >= 0);
}

TEST_F(TkTest, APhotoCanBeCopiedByTk) {
    tk::Photo source(*in, pattern(8, 12, 3));
    tk::Photo half(*in);
    // Keeps one pixel in two both ways: 12 by 8 becomes 6 by 4.
    half.call({"copy", source.name(), "-subsample", 2, 2});
    EXPECT_EQ(half.width(), 6);
    EXPECT_EQ(half.height(), 4);
}

// A preview refreshed many times a second keeps one image, refilled with each picture.
TEST_F(TkTest, APictureShownInALabelReusesItsPhoto) {
    auto label = top.make("ttk::label", "preview");
    std::optional<tk::Photo> photo;
    tk::show_picture(label, photo, pattern(8, 12, 3));
    ASSERT_TRUE(photo);
    const std::string name = photo->name();
    EXPECT_EQ(label.cget("-image").str(), name);
    // Counted after the first picture, so the second one may add none.
    const std::size_t images = in->call({"image", "names"}).to_list().size();

    const cv::Mat next = pattern(5, 9, 3);
    tk::show_picture(label, photo, next);
    EXPECT_EQ(photo->name(), name);
    EXPECT_EQ(label.cget("-image").str(), name);
    EXPECT_EQ(in->call({"image", "names"}).to_list().size(), images);
    EXPECT_EQ(photo->width(), 9);
    const cv::Vec3b p = next.at<cv::Vec3b>(4, 8);
    EXPECT_EQ(at(photo->read(), 4, 8), cv::Vec4b(p[0], p[1], p[2], 255));
}

}  // namespace
