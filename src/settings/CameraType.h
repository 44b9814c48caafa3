// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <concepts>
#include <cstddef>

namespace rq {

// The five camera types; their numbers are written in files and settings, so they stay.
enum CameraType : int { kFixed = 1, kRedSpeed = 2, kRedLight = 3, kSection = 4, kMobile = 5 };

inline constexpr int kFirstCameraType = kFixed;
inline constexpr int kLastCameraType = kMobile;
inline constexpr std::size_t kCameraTypeCount = kLastCameraType - kFirstCameraType + 1;

constexpr bool IsCameraType(int type)
{
    return type >= kFirstCameraType && type <= kLastCameraType;
}

// Every camera type in order: for (const int t : CameraTypes()). (A loop of its own:
// clang-tidy's clang cannot read the standard library's iota_view.)
class CameraTypeRange
{
public:
    class Iterator
    {
    public:
        constexpr explicit Iterator(int type) : m_type(type) {}
        constexpr int operator*() const { return m_type; }
        constexpr Iterator& operator++()
        {
            ++m_type;
            return *this;
        }
        constexpr bool operator==(const Iterator&) const = default;

    private:
        int m_type;
    };
    constexpr Iterator begin() const { return Iterator(kFirstCameraType); }
    constexpr Iterator end() const { return Iterator(kLastCameraType + 1); }
};

constexpr CameraTypeRange CameraTypes()
{
    return {};
}

// One value per camera type, indexed by the type itself (1 to 5), without a slot for 0.
// Iterating gives the values in type order.
template <class T> class PerType
{
public:
    using value_type = T;
    using iterator = typename std::array<T, kCameraTypeCount>::iterator;
    using const_iterator = typename std::array<T, kCameraTypeCount>::const_iterator;

    template <std::integral Index> constexpr T& operator[](Index type)
    {
        return m_values[Slot(static_cast<int>(type))];
    }
    template <std::integral Index> constexpr const T& operator[](Index type) const
    {
        return m_values[Slot(static_cast<int>(type))];
    }
    constexpr T& operator[](CameraType type) { return m_values[Slot(type)]; }
    constexpr const T& operator[](CameraType type) const { return m_values[Slot(type)]; }

    constexpr iterator begin() { return m_values.begin(); }
    constexpr iterator end() { return m_values.end(); }
    constexpr const_iterator begin() const { return m_values.begin(); }
    constexpr const_iterator end() const { return m_values.end(); }
    static constexpr std::size_t size() { return kCameraTypeCount; }
    constexpr void fill(const T& value) { m_values.fill(value); }

    friend constexpr bool operator==(const PerType&, const PerType&) = default;

    // The values of types 1 to 5 in order.
    std::array<T, kCameraTypeCount> m_values{};

private:
    static constexpr std::size_t Slot(int type)
    {
        return static_cast<std::size_t>(type - kFirstCameraType);
    }
};

// The type names as camera file names and the speed-camera text file's names carry them.
inline constexpr PerType<const char*> kCameraTypeNames = {
    {"Fixed", "RedSpeed", "RedLight", "Section", "Mobile"}};

} // namespace rq
