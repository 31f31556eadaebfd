// The class and interface ids the core-driver stand-ins and the driver's plug-ins share, in one place.
// Where the platform's own id is not known here, the id is ours (a fixed, made-up GUID): the helper
// interfaces, the rendering plug-in interfaces and the rendering plug-in's class. IPrintCoreUI2's id
// is the platform's.
#pragma once

#include "platform/base/guid.h"

// Core helper interfaces: {2B0C6B2E-5E7A-4F0B-9C55-0A6A4E1C7D01}, ...02, ...03.
inline constexpr IID IID_IPrintCoreHelper = {
    0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x01}};
inline constexpr IID IID_IPrintCoreHelperUni = {
    0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x02}};
inline constexpr IID IID_IPrintCoreHelperPS = {
    0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x03}};

// The PScript5 core's user-interface helper that the settings plug-in is offered:
// {085CCFCA-3ADF-4C9E-B491-D851A6EDC997}.
inline constexpr IID IID_IPrintCoreUI2 = {0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};

// Rendering plug-in interfaces: {2B0C6B2E-5E7A-4F0B-9C55-0A6A4E1C7D10}, ...11.
inline constexpr IID IID_IPrintOemUni3 = {0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x10}};
inline constexpr IID IID_IPrintOemDriverUni = {
    0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x11}};

// The class a rendering plug-in's DllGetClassObject makes: {2B0C6B2E-5E7A-4F0B-9C55-0A6A4E1C7D20}.
inline constexpr CLSID CLSID_OEMRENDER = {0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x20}};
