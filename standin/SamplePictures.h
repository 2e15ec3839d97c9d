#pragma once

#include <map>
#include <string>

// The avatar picture the stand-in serves, by format ("png", "jpg", "jpeg", "webp"): a small
// non-square one, so that a viewer's stretching shows.
std::map<std::string, std::string> samplePictures();

// The content type of each format samplePictures() holds.
const std::map<std::string, std::string>& pictureTypes();
