// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceFormat.h"

#include "platform/AsciiText.h"

namespace rq {

// Finds format descriptions in kDeviceFormats: InfoOf indexes by enum value, so rows must keep the
// enum's order, while DeviceFormatNamed scans names and returns nullopt without a match.
const DeviceFormatInfo& InfoOf(DeviceFormat format)
{
    return kDeviceFormats[static_cast<std::size_t>(format)];
}

std::optional<DeviceFormat> DeviceFormatNamed(std::string_view name)
{
    for (const DeviceFormatInfo& info : kDeviceFormats) {
        if (EqualsIgnoringCase(name, info.name))
            return info.format;
    }
    return std::nullopt;
}

} // namespace rq
