#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The avatar comes from an address the service names, possibly over plain http from another
// host, so its bytes are untrusted. Only the four formats avatars come in are decoded, each by
// the decoder of the format its leading bytes name; no other image plug-in ever sees the bytes.

// The largest width and height of a picture that is decoded at all.
inline constexpr int maxAvatarSide = 4096;

// The format `bytes` start like: "jpeg", "png", "gif", "webp", or empty for anything else.
QByteArray avatarFormat(const QByteArray& bytes);

// The picture in `bytes` as decoded, reduced towards `label` by decoders that can do so while
// decoding. A null image for bytes that hold no JPEG, PNG, GIF or WebP picture, or whose picture
// declares or decodes to a side above maxAvatarSide.
QImage readAvatar(const QByteArray& bytes, const QSize& label);

// readAvatar's picture stretched to `label`: no aspect kept, never cropped, not smoothed here.
QImage decodeAvatar(const QByteArray& bytes, const QSize& label);
