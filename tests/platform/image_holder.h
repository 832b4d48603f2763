// An image that a test owns: destroyed when the holder goes out of scope.
#pragma once
#include "platform/image.h"

struct ImageHolder {
    Image* image;
    explicit ImageHolder(Image* i) : image(i) {}
    ~ImageHolder() { destroyImage(image); }
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;
    Image* get() const { return image; }
};
