// The class and interface ids the core-driver stand-ins and the driver's plug-ins share, in one place.
// The platform's ids where they are known: the core helpers, the user-interface plug-in's class and
// interfaces, IPrintCoreUI2. Where the platform's id is not known here the id is ours (a fixed,
// made-up GUID): IPrintCoreHelper, the rendering plug-in's interfaces and its class. Code names the
// ids, never their values.
#pragma once

#include "platform/base/guid.h"

// The core helper family. IPrintCoreHelper: {2B0C6B2E-5E7A-4F0B-9C55-0A6A4E1C7D01} (ours).
inline constexpr IID IID_IPrintCoreHelper = {
    0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x01}};
// {7E8E51D6-E5EE-4426-817B-958B9444EB79}
inline constexpr IID IID_IPrintCoreHelperUni = {
    0x7E8E51D6, 0xE5EE, 0x4426, {0x81, 0x7B, 0x95, 0x8B, 0x94, 0x44, 0xEB, 0x79}};
// {C2C14F6F-95D3-4D63-96CF-6BD9E6C907C2}
inline constexpr IID IID_IPrintCoreHelperPS = {
    0xC2C14F6F, 0x95D3, 0x4D63, {0x96, 0xCF, 0x6B, 0xD9, 0xE6, 0xC9, 0x07, 0xC2}};

// The user-interface plug-in: its class {ABCE80D7-9F46-11D1-882A-00C04FB961EC}, the print-ticket
// provider's class {91723892-45D2-48E2-9EC9-562379DAF992}, IPrintOemUI
// {C6A7A9D0-774C-11D1-947F-00A0C90640B8} and IPrintOemUI2 {292515F9-B54B-489B-9275-BAB56821395E}.
inline constexpr CLSID CLSID_OEMUI = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr CLSID CLSID_OEMPTPROVIDER = {
    0x91723892, 0x45D2, 0x48E2, {0x9E, 0xC9, 0x56, 0x23, 0x79, 0xDA, 0xF9, 0x92}};
inline constexpr IID IID_IPrintOemUI = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
inline constexpr IID IID_IPrintOemUI2 = {0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};

// The PScript5 core's user-interface helper that the settings plug-in is offered:
// {085CCFCA-3ADF-4C9E-B491-D851A6EDC997}.
inline constexpr IID IID_IPrintCoreUI2 = {0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};

// Rendering plug-in interfaces: {2B0C6B2E-5E7A-4F0B-9C55-0A6A4E1C7D10}, ...11.
inline constexpr IID IID_IPrintOemUni3 = {0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x10}};
inline constexpr IID IID_IPrintOemDriverUni = {
    0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x11}};

// The class a rendering plug-in's DllGetClassObject makes: {2B0C6B2E-5E7A-4F0B-9C55-0A6A4E1C7D20}.
inline constexpr CLSID CLSID_OEMRENDER = {0x2B0C6B2E, 0x5E7A, 0x4F0B, {0x9C, 0x55, 0x0A, 0x6A, 0x4E, 0x1C, 0x7D, 0x20}};
