#pragma once
// A Tk photo image owned from C++: deleted when its object goes, so a preview that is
// refreshed many times a second reuses one image instead of leaking one per frame.
//
// Pixels come from a cv::Mat of 8-bit values: 3 channels in RGB order (the program's
// image form), 4 channels RGBA, or 1 channel grey. Widgets show it through name():
//   tk::Photo preview(in, frame);  label.configure({"-image", preview.name()});
#include <initializer_list>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "tk/interp.h"
#include "tk/widget.h"

namespace tk {

class Photo {
public:
    // `image create photo name options...` (e.g. {"-file", Obj::path(p)}); Error when Tk
    // refuses it, as for a file it cannot read.
    explicit Photo(Interp& interp, std::initializer_list<Obj> options = {});
    Photo(Interp& interp, const cv::Mat& pixels);
    Photo(Photo&& other) noexcept;
    Photo& operator=(Photo&& other) noexcept;
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;
    ~Photo();

    const std::string& name() const { return name_; }
    // Replaces the whole picture; the image takes the Mat's size.
    // std::invalid_argument for a Mat of another depth or channel count.
    void put(const cv::Mat& pixels);
    // The picture as RGBA (CV_8UC4).
    cv::Mat read() const;
    int width() const;
    int height() const;
    // `name args...`: the image's own subcommands ("copy", "configure", ...).
    Obj call(std::initializer_list<Obj> args) const;

private:
    void drop() noexcept;
    Interp* interp_;
    std::string name_;
    InterpRef ref_;
};

// Shows `pixels` in `label` through `photo`, made at the first call and refilled after: the
// label keeps showing it by name.
void show_picture(const Widget& label, std::optional<Photo>& photo, const cv::Mat& pixels);

}  // namespace tk
