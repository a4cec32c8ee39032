#pragma once
// One grab as the fishing run takes it at the reference size: a 1144 x 156 band with a
// prompt badge above a 1144 x 52 rail strip with the rail, the bar, the fish and a marker.
#include <opencv2/imgproc.hpp>

#include <numbers>

namespace bench_fixture {

struct Frame {
    cv::Mat grab;
    cv::Mat band;
    cv::Mat strip;
};

// `ring`: a timer-ring badge (three quarters left) instead of a filled gold disc; `rail`: the
// rail's colour.
inline Frame frame(bool ring = false, cv::Scalar rail = {40, 90, 120}) {
    Frame f;
    f.grab = cv::Mat(208, 1144, CV_8UC3, cv::Scalar(60, 70, 80));
    f.band = f.grab(cv::Rect(0, 0, 1144, 156));
    f.strip = f.grab(cv::Rect(0, 156, 1144, 52));

    cv::rectangle(f.strip, cv::Rect(0, 22, 1144, 8), rail, cv::FILLED);  // rail
    cv::rectangle(f.strip, cv::Rect(380, 12, 215, 28), cv::Scalar(0, 255, 170), cv::FILLED); // bar
    cv::rectangle(f.strip, cv::Rect(470, 20, 12, 12), cv::Scalar(0, 128, 255), cv::FILLED);  // fish
    cv::rectangle(f.strip, cv::Rect(560, 4, 30, 44), cv::Scalar(255, 200, 0), cv::FILLED);   // marker

    const cv::Point centre(572, 80);
    if (ring) {
        cv::circle(f.band, centre, 40, cv::Scalar(170, 180, 190), cv::FILLED);
        cv::ellipse(f.band, centre, {44, 44}, 0, -90, 180, cv::Scalar(255, 200, 0), 3);
    } else {
        cv::circle(f.band, centre, 40, cv::Scalar(255, 200, 0), cv::FILLED);
    }
    // A dark E: stem and three bars.
    const cv::Scalar dark(30, 30, 30);
    cv::rectangle(f.band, cv::Rect(563, 70, 6, 20), dark, cv::FILLED);
    for (const int y : {70, 77, 85}) cv::rectangle(f.band, cv::Rect(563, y, 18, 5), dark, cv::FILLED);
    return f;
}

}  // namespace bench_fixture
