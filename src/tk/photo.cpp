/*
 * Keeps a Tk photo image under a unique name and copies pixels between it and cv::Mat. The image
 * is created through the interpreter, filled by put(), read back by read() and deleted when its
 * Photo is dropped. A null interp_ marks a Photo that owns no image, while ref_ tells whether the
 * interpreter still exists. Colour channels are taken and returned in red, green, blue order, not
 * OpenCV's usual blue first.
 */
#include "tk/photo.h"

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include <tcl.h>
#include <tk.h>

namespace tk {
namespace {

// The handle is looked up by name on each use and not stored, because a script can delete the
// image in between.
Tk_PhotoHandle handle_of(Interp& in, const std::string& name) {
    in.check_thread();
    Tk_PhotoHandle h = Tk_FindPhoto(in.raw(), name.c_str());
    if (!h) throw Error("image \"" + name + "\" is not a photo image any more");
    return h;
}

}  // namespace

Photo::Photo(Interp& interp, std::initializer_list<Obj> options)
    : interp_(&interp), name_("pelq_photo" + interp.unique_name("")), ref_(interp.ref()) {
    std::vector<Obj> argv{"image", "create", "photo", name_};
    argv.insert(argv.end(), options.begin(), options.end());
    interp.call(argv);
}

// The delegated constructor has finished by the time put() runs, so if put() throws, the
// destructor still deletes the image.
Photo::Photo(Interp& interp, const cv::Mat& pixels) : Photo(interp) { put(pixels); }

// The source is left with a null interp_, so its destructor deletes nothing; put(), read() and the
// other calls that dereference interp_ must not be used on it.
Photo::Photo(Photo&& other) noexcept
    : interp_(std::exchange(other.interp_, nullptr)), name_(std::move(other.name_)), ref_(std::move(other.ref_)) {}

Photo& Photo::operator=(Photo&& other) noexcept {
    if (this != &other) {
        drop();
        interp_ = std::exchange(other.interp_, nullptr);
        name_ = std::move(other.name_);
        ref_ = std::move(other.ref_);
    }
    return *this;
}

Photo::~Photo() { drop(); }

void Photo::drop() noexcept {
    if (!interp_) return;
    // The interpreter may be gone already, so it is reached through ref_ and not interp_. The
    // command is evaluated directly and its outcome discarded, since Interp::call() throws on
    // failure and this function is noexcept.
    if (Tcl_Interp* ip = ref_.raw()) {
        Tcl_Obj* argv[] = {Tcl_NewStringObj("image", -1), Tcl_NewStringObj("delete", -1),
                           Tcl_NewStringObj(name_.c_str(), -1)};
        for (Tcl_Obj* o : argv) Tcl_IncrRefCount(o);
        Tcl_EvalObjv(ip, 3, argv, TCL_EVAL_GLOBAL);
        Tcl_ResetResult(ip);
        for (Tcl_Obj* o : argv) Tcl_DecrRefCount(o);
    }
    interp_ = nullptr;
}

void Photo::put(const cv::Mat& pixels) {
    const int channels = pixels.channels();
    if (!pixels.empty() &&
        (pixels.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4) || pixels.dims != 2))
        throw std::invalid_argument("a photo takes 8-bit pixels with 1, 3 or 4 channels");
    if (pixels.empty()) {
        // Tk cannot shrink a photo to nothing; a new image of the same name can, and the
        // widgets showing it follow.
        interp_->call({"image", "create", "photo", name_});
        return;
    }
    Tk_PhotoHandle h = handle_of(*interp_, name_);
    Tcl_Interp* ip = interp_->raw();
    Tk_PhotoBlank(h);
    // Putting a block can enlarge a photo but not shrink it: without this, a 50x40 picture after a
    // 200x100 one would leave the photo at 200x100.
    if (Tk_PhotoSetSize(ip, h, pixels.cols, pixels.rows) != TCL_OK) throw Error(Tcl_GetStringResult(ip));
    Tk_PhotoImageBlock block{};
    block.pixelPtr = const_cast<unsigned char*>(pixels.ptr<unsigned char>(0));
    block.width = pixels.cols;
    block.height = pixels.rows;
    // The row distance in bytes, which can exceed width times channels: a 100-pixel-wide view into
    // a 640-pixel-wide 3-channel Mat has a pitch of 1920, not 300.
    block.pitch = static_cast<int>(pixels.step[0]);
    block.pixelSize = channels;
    if (channels == 1) {
        // Red, green and blue all read the same byte, so a value of 120 shows as the grey (120,
        // 120, 120).
        block.offset[0] = block.offset[1] = block.offset[2] = 0;
        block.offset[3] = 1;  // past the pixel: no alpha
    } else {
        block.offset[0] = 0;
        block.offset[1] = 1;
        block.offset[2] = 2;
        block.offset[3] = channels == 4 ? 3 : channels;  // 3 of 3 means no alpha
    }
    if (Tk_PhotoPutBlock(ip, h, &block, 0, 0, pixels.cols, pixels.rows, TK_PHOTO_COMPOSITE_SET) != TCL_OK)
        throw Error(Tcl_GetStringResult(ip));
}

// The block points into Tk's own storage, so the pixels are copied out. The result has 4 channels
// whatever was put in, with block.offset choosing the source byte of each.
cv::Mat Photo::read() const {
    Tk_PhotoHandle h = handle_of(*interp_, name_);
    Tk_PhotoImageBlock block{};
    Tk_PhotoGetImage(h, &block);
    cv::Mat out(block.height, block.width, CV_8UC4);
    for (int y = 0; y < block.height; ++y) {
        const unsigned char* src = block.pixelPtr + static_cast<std::ptrdiff_t>(y) * block.pitch;
        unsigned char* dst = out.ptr<unsigned char>(y);
        for (int x = 0; x < block.width; ++x, src += block.pixelSize, dst += 4) {
            for (int c = 0; c < 4; ++c) dst[c] = src[block.offset[c]];
        }
    }
    return out;
}

int Photo::width() const {
    int w = 0, hgt = 0;
    Tk_PhotoGetSize(handle_of(*interp_, name_), &w, &hgt);
    return w;
}

int Photo::height() const {
    int w = 0, hgt = 0;
    Tk_PhotoGetSize(handle_of(*interp_, name_), &w, &hgt);
    return hgt;
}

Obj Photo::call(std::initializer_list<Obj> args) const {
    std::vector<Obj> argv{Obj(name_)};
    argv.insert(argv.end(), args.begin(), args.end());
    return interp_->call(argv);
}

// The caller keeps the photo alive while the label shows it, as dropping it deletes the image.
// Later calls refill the same image under the same name.
void show_picture(const Widget& label, std::optional<Photo>& photo, const cv::Mat& pixels) {
    if (photo)
        photo->put(pixels);
    else
        photo.emplace(label.interp(), pixels);
    label.configure({"-image", photo->name()});
}

}  // namespace tk
