// Flags of WLAN_AVAILABLE_NETWORK::dwFlags that MinGW's <wlanapi.h> lacks.
// Source: Microsoft Learn, "WLAN_AVAILABLE_NETWORK structure (wlanapi.h)".
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <cstddef>

constexpr DWORD kWlanNetworkConnected = 0x00000001;   // WLAN_AVAILABLE_NETWORK_CONNECTED
constexpr DWORD kWlanNetworkHasProfile = 0x00000002;  // WLAN_AVAILABLE_NETWORK_HAS_PROFILE

// The opcode and interface state the SSID read relies on.
constexpr int kWlanIntfOpcodeCurrentConnection = 7;  // wlan_intf_opcode_current_connection
constexpr int kWlanInterfaceStateConnected = 1;      // wlan_interface_state_connected
static_assert(wlan_intf_opcode_current_connection == kWlanIntfOpcodeCurrentConnection);
static_assert(wlan_interface_state_connected == kWlanInterfaceStateConnected);

// The 64-bit layout the documentation gives for the records read here.
static_assert(sizeof(DOT11_SSID) == 36);
static_assert(offsetof(WLAN_AVAILABLE_NETWORK, dot11Ssid) == 512);
static_assert(offsetof(WLAN_AVAILABLE_NETWORK, dwFlags) == 620);
static_assert(sizeof(WLAN_AVAILABLE_NETWORK) == 628);
