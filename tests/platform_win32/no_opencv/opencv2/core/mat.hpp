#pragma once
// Stands in for OpenCV in the Windows cross build of the platform's system calls, for which no
// OpenCV is built here: the interface names cv::Mat only as a return type, and none of these
// calls makes or reads one. The Platform class itself is compiled against the real header.
namespace cv {
class Mat;
}
