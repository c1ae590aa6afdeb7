// sigtrace-sr.so: the logic analyzers libsigrok drives behind DEVICE_MODULE.
// One sr_init per process; a device is found by its driver's scan, opened,
// given its options (the scan's own, then the device's, then those of a
// channel group that takes them) and run in a session of its own on the
// caller's thread.
#include <libsigrok/libsigrok.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "capture/device_module.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// libsigrok keeps what its scans make (devices, their names) until sr_exit,
// which a process that records runs never; a rescan drops what the scan
// before made. The leak checker of the sanitizer build is told to look past
// libsigrok's allocations while the module's entries run.
class CLibraryAllocations {
 public:
#if defined(__SANITIZE_ADDRESS__)
  // Leak checking is switched off per thread and by count, so each disable needs its enable on the
  // same thread. Kept as a local at the top of an entry, the object gives that on every return
  // path. Memory made within its scope, the module's own DEVICE included, is not reported as
  // leaked.
  CLibraryAllocations() { __lsan_disable(); }
  ~CLibraryAllocations() { __lsan_enable(); }
#else
  CLibraryAllocations() {}  // nothing to tell without the sanitizer
  ~CLibraryAllocations() {}
#endif
  // A copy would run the destructor a second time and call __lsan_enable once more than
  // __lsan_disable.
  CLibraryAllocations(const CLibraryAllocations&) = delete;
  CLibraryAllocations& operator=(const CLibraryAllocations&) = delete;
};

std::mutex g_mutex;                 // sr_init once; the log's last error
sr_context* g_pContext = nullptr;   // after Initialise
std::string g_strLastError;         // libsigrok's last error message since the run began; under g_mutex
bool g_bCollectErrors = false;      // a run is under way; under g_mutex

// ach must have room for DEVICE_TEXT_SIZE bytes; a longer text is cut and still ends in a zero
// byte. The text goes through "%s", so a percent sign in a device's or option's text is not read
// as a format.
void SetText(char* ach, const std::string& str) { std::snprintf(ach, DEVICE_TEXT_SIZE, "%s", str.c_str()); }

// libsigrok calls this for its messages. It takes g_mutex itself, which is why RunDevice lets go
// of the lock before it starts the session. Outside a run the message is formatted and dropped.
int OnLog(void*, int nLevel, const char* pszFormat, va_list args)
{
  // Levels grow with chattiness: warnings and everything below them in weight have higher numbers
  // than SR_LOG_ERR.
  if (nLevel > SR_LOG_ERR) return SR_OK;
  char ach[512];
  std::vsnprintf(ach, sizeof ach, pszFormat, args);
  const std::lock_guard<std::mutex> lock(g_mutex);
  // Each error replaces the one before, so a run that logs three errors reports the third, cut to
  // 511 characters.
  if (g_bCollectErrors) g_strLastError = ach;
  return SR_OK;
}

// Each entry that needs the context calls this first. After one success later calls return at
// once; after a failure the context is null again, so the next call tries anew. achError is
// written only on failure.
bool Initialise(char* achError)
{
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_pContext != nullptr) return true;
  sr_log_loglevel_set(SR_LOG_ERR);
  sr_log_callback_set(OnLog, nullptr);
  const int nResult = sr_init(&g_pContext);
  if (nResult != SR_OK) {
    SetText(achError, std::string("libsigrok does not start: ") + sr_strerror(nResult));
    g_pContext = nullptr;
    return false;
  }
  return true;
}

// sr_driver_init once a driver: each call makes the driver a new context.
bool InitDriver(sr_dev_driver* pDriver)
{
  static std::set<sr_dev_driver*> s_setDone;  // under g_mutex
  const std::lock_guard<std::mutex> lock(g_mutex);
  // A driver that failed to start is not in the set, so a later call tries it again, for instance
  // after the device's permissions were changed.
  if (s_setDone.count(pDriver) != 0) return true;
  if (sr_driver_init(g_pContext, pDriver) != SR_OK) return false;
  s_setDone.insert(pDriver);
  return true;
}

// Needs Initialise to have succeeded, as the list belongs to the context. The name must match
// exactly, case included.
sr_dev_driver* FindDriver(const std::string& strName)
{
  for (sr_dev_driver** pp = sr_driver_list(g_pContext); pp != nullptr && *pp != nullptr; ++pp)
    if (strName == (*pp)->name) return *pp;
  return nullptr;
}

// "Demo device with 13 channels: D0 D1 ...": a device as a scan finds it.
std::string DeviceText(const sr_dev_driver* pDriver, sr_dev_inst* pSdi)
{
  // The driver's name comes first and empty parts are skipped: driver "demo" with no vendor, model
  // "Demo device" and no connection id gives "demo - Demo device with 13 channels: D0 D1 ...".
  std::string str = std::string(pDriver->name) + " -";
  for (const char* psz : {sr_dev_inst_vendor_get(pSdi), sr_dev_inst_model_get(pSdi)})
    if (psz != nullptr && *psz != '\0') str += std::string(" ") + psz;
  const char* pszConn = sr_dev_inst_connid_get(pSdi);
  if (pszConn != nullptr && *pszConn != '\0') str += std::string(" [") + pszConn + "]";
  GSList* pChannels = sr_dev_inst_channels_get(pSdi);
  str += " with " + std::to_string(g_slist_length(pChannels)) + " channels:";
  for (GSList* p = pChannels; p != nullptr; p = p->next) str += std::string(" ") + static_cast<sr_channel*>(p->data)->name;
  return str;
}

// A value of the key's type from the text, as sigrok-cli's --config reads one.
GVariant* ValueOf(const sr_key_info* pInfo, const std::string& strValue, std::string& strReason)
{
  // The result is a floating reference that the caller must sink. Null comes back with strReason
  // filled; on success strReason is left as it was, which Scan relies on. A break out of a case
  // leads to the common "not a value of its kind" message.
  const char* psz = strValue.c_str();
  switch (pInfo->datatype) {
    case SR_T_UINT64: {
      std::uint64_t u64 = 0;
      // Size suffixes are understood here, so "25k" becomes 25000 and "1m" becomes 1000000.
      if (sr_parse_sizestring(psz, &u64) != SR_OK) break;
      return g_variant_new_uint64(u64);
    }
    case SR_T_INT32: {
      char* pEnd = nullptr;
      const long l = std::strtol(psz, &pEnd, 10);
      // Both tests are needed: the first refuses text without digits, the second refuses a number
      // with something after it, such as "10x".
      if (pEnd == psz || *pEnd != '\0') break;
      return g_variant_new_int32(static_cast<gint32>(l));
    }
    case SR_T_STRING:
      return g_variant_new_string(psz);
    case SR_T_BOOL: {
      // An empty value counts as true, so a switch can be given by its name alone, without "=".
      if (strValue.empty() || strValue == "1" || strValue == "on" || strValue == "true" || strValue == "yes")
        return g_variant_new_boolean(TRUE);
      if (strValue == "0" || strValue == "off" || strValue == "false" || strValue == "no") return g_variant_new_boolean(FALSE);
      break;
    }
    case SR_T_FLOAT: {
      char* pEnd = nullptr;
      const double d = std::strtod(psz, &pEnd);
      if (pEnd == psz || *pEnd != '\0') break;
      return g_variant_new_double(d);
    }
    case SR_T_RATIONAL_PERIOD:
    case SR_T_RATIONAL_VOLT: {
      // The value stays a fraction p/q and is not divided out: "20ms" becomes 20/1000 and "500mV"
      // becomes 500/1000.
      std::uint64_t p = 0, q = 0;
      const int nResult = pInfo->datatype == SR_T_RATIONAL_PERIOD ? sr_parse_period(psz, &p, &q) : sr_parse_voltage(psz, &p, &q);
      if (nResult != SR_OK) break;
      return g_variant_new("(tt)", p, q);
    }
    case SR_T_UINT64_RANGE:
    case SR_T_DOUBLE_RANGE: {
      // The search starts at the second character so that a leading minus stays with the low end:
      // "-1.5-3" splits at index 4 into "-1.5" and "3", and "-5--1" into "-5" and "-1".
      const std::size_t nDash = strValue.find('-', 1);
      if (nDash == std::string::npos) break;
      const std::string strLow = strValue.substr(0, nDash), strHigh = strValue.substr(nDash + 1);
      if (pInfo->datatype == SR_T_UINT64_RANGE) {
        std::uint64_t u64Low = 0, u64High = 0;
        if (sr_parse_sizestring(strLow.c_str(), &u64Low) != SR_OK || sr_parse_sizestring(strHigh.c_str(), &u64High) != SR_OK)
          break;
        return g_variant_new("(tt)", u64Low, u64High);
      }
      return g_variant_new("(dd)", std::strtod(strLow.c_str(), nullptr), std::strtod(strHigh.c_str(), nullptr));
    }
    default:
      strReason = std::string("option ") + pInfo->id + " takes a value of a kind -D does not set";
      return nullptr;
  }
  strReason = std::string("option ") + pInfo->id + "=" + strValue + ": not a value of its kind";
  return nullptr;
}

struct OPTION {
  std::string strKey, strValue;
};

// Cuts "demo:samplerate=1m:rle" into the driver "demo" and the options {samplerate, 1m} and {rle,
// empty}. In it the first colon is at 4 and the next at 18, so the first part is the 13 characters
// from 5. A colon always ends a part, so no value can hold one; a second "=" stays in the value.
// False means the driver's name is empty.
bool SplitDevice(const std::string& strDevice, std::string& strDriver, std::vector<OPTION>& aOptions)
{
  std::size_t nAt = strDevice.find(':');
  strDriver = strDevice.substr(0, nAt);
  while (nAt != std::string::npos) {
    const std::size_t nNext = strDevice.find(':', nAt + 1);
    const std::string strPart = strDevice.substr(nAt + 1, nNext == std::string::npos ? std::string::npos : nNext - nAt - 1);
    const std::size_t nEq = strPart.find('=');
    aOptions.push_back({strPart.substr(0, nEq), nEq == std::string::npos ? std::string() : strPart.substr(nEq + 1)});
    nAt = nNext;
  }
  return !strDriver.empty();
}

// libsigrok packs get, set and list flags into the same word as the key, so they are masked off
// before comparing. A null array, from a driver without scan options, holds no key.
bool InArray(GArray* pArray, std::uint32_t u32Key)
{
  if (pArray == nullptr) return false;
  for (guint k = 0; k < pArray->len; ++k)
    if ((g_array_index(pArray, std::uint32_t, k) & ~(SR_CONF_GET | SR_CONF_SET | SR_CONF_LIST)) == u32Key) return true;
  return false;
}

// The first device the driver finds with these scan options; null with the reason.
sr_dev_inst* Scan(sr_dev_driver* pDriver, const std::vector<OPTION>& aScan, std::string& strReason)
{
  if (!InitDriver(pDriver)) {
    strReason = std::string("driver ") + pDriver->name + " does not start";
    return nullptr;
  }
  // strReason must be empty on entry, since from here on it doubles as the sign that an option's
  // value was refused. Each option's key must be one libsigrok knows; OpenDevice checks that
  // before it calls.
  GSList* pOptions = nullptr;
  std::vector<sr_config*> apConfigs;
  for (const OPTION& option : aScan) {
    const sr_key_info* pInfo = sr_key_info_name_get(SR_KEY_CONFIG, option.strKey.c_str());
    GVariant* pValue = ValueOf(pInfo, option.strValue, strReason);
    // Leaves the loop rather than the function, so that the configs already built are still freed
    // below.
    if (pValue == nullptr) break;
    auto* pConfig = static_cast<sr_config*>(g_malloc0(sizeof(sr_config)));
    pConfig->key = pInfo->key;
    // Sinking the floating reference makes the value ours until the unref after the scan.
    pConfig->data = g_variant_ref_sink(pValue);
    apConfigs.push_back(pConfig);
    pOptions = g_slist_append(pOptions, pConfig);
  }
  // The scan drops the devices this driver's previous scan made, so an sr_dev_inst from an earlier
  // scan must not be used after this.
  GSList* pDevices = strReason.empty() ? sr_driver_scan(pDriver, pOptions) : nullptr;
  for (sr_config* pConfig : apConfigs) {
    g_variant_unref(pConfig->data);
    g_free(pConfig);
  }
  g_slist_free(pOptions);
  if (!strReason.empty()) return nullptr;
  if (pDevices == nullptr) {
    strReason = std::string("no device found by driver ") + pDriver->name + " (is it plugged in, and may this user open it?)";
    return nullptr;
  }
  sr_dev_inst* pSdi = static_cast<sr_dev_inst*>(pDevices->data);
  // Frees just the list's links. The device itself stays with the driver, so neither Scan nor its
  // callers free it.
  g_slist_free(pDevices);
  return pSdi;
}

// What the module's callers hold as void*. OpenDevice fills the driver, device and session;
// RunDevice sets the callback, its context and pEnd for OnData and StopDevice. bOpen tells
// CloseDevice whether there is an open device to close.
struct DEVICE {
  sr_dev_driver* pDriver = nullptr;
  sr_dev_inst* pSdi = nullptr;
  sr_session* pSession = nullptr;
  PFN_DEVICE_LOGIC pfnLogic = nullptr;
  void* pContext = nullptr;
  DEVICE_END* pEnd = nullptr;
  bool bOpen = false;
};

// Also the cleanup for OpenDevice's failures, so it takes a DEVICE at any stage: the session may
// be null and the device not found or not opened. The session goes first because it still refers
// to the device.
void CloseDevice(void* pDevice)
{
  const CLibraryAllocations allocations;
  auto* p = static_cast<DEVICE*>(pDevice);
  if (p == nullptr) return;
  if (p->pSession != nullptr) sr_session_destroy(p->pSession);
  if (p->bOpen) sr_dev_close(p->pSdi);
  delete p;
}

void* OpenDevice(const char* pszDevice, DEVICE_INFO* pInfo, char* achError)
{
  const CLibraryAllocations allocations;
  if (!Initialise(achError)) return nullptr;
  std::string strDriver;
  std::vector<OPTION> aOptions;
  if (!SplitDevice(pszDevice, strDriver, aOptions)) {
    SetText(achError, "-D needs a driver's name: -D? lists them");
    return nullptr;
  }
  sr_dev_driver* pDriver = FindDriver(strDriver);
  if (pDriver == nullptr) {
    SetText(achError, "no libsigrok driver " + strDriver + " (-D? lists them)");
    return nullptr;
  }
  GArray* pScanKeys = sr_driver_scan_options_list(pDriver);
  std::vector<OPTION> aScan, aConfig;
  // Sorts the options by when they apply: keys the driver lists for scanning go to Scan, the rest
  // are set on the opened device. An unknown name ends the call here, before any scan. Inside this
  // loop and the one below, pInfo is libsigrok's key info and hides the DEVICE_INFO parameter.
  for (const OPTION& option : aOptions) {
    const sr_key_info* pInfo = sr_key_info_name_get(SR_KEY_CONFIG, option.strKey.c_str());
    if (pInfo == nullptr) {
      if (pScanKeys != nullptr) g_array_free(pScanKeys, TRUE);
      SetText(achError, "no option " + option.strKey + " in libsigrok (-D" + strDriver + ":help lists the driver's)");
      return nullptr;
    }
    (InArray(pScanKeys, pInfo->key) ? aScan : aConfig).push_back(option);
  }
  if (pScanKeys != nullptr) g_array_free(pScanKeys, TRUE);

  std::string strReason;
  auto* pDevice = new DEVICE;
  pDevice->pDriver = pDriver;
  pDevice->pSdi = Scan(pDriver, aScan, strReason);
  if (pDevice->pSdi == nullptr) {
    SetText(achError, strReason);
    CloseDevice(pDevice);
    return nullptr;
  }
  if (sr_dev_open(pDevice->pSdi) != SR_OK) {
    // The text is made before CloseDevice, which deletes the DEVICE that pSdi is read from.
    SetText(achError, DeviceText(pDriver, pDevice->pSdi) + ": cannot be opened (see the udev rules of libsigrok4, the plugdev group)");
    CloseDevice(pDevice);
    return nullptr;
  }
  pDevice->bOpen = true;
  for (const OPTION& option : aConfig) {
    const sr_key_info* pInfo = sr_key_info_name_get(SR_KEY_CONFIG, option.strKey.c_str());
    GVariant* pValue = ValueOf(pInfo, option.strValue, strReason);
    if (pValue == nullptr) {
      SetText(achError, strReason);
      CloseDevice(pDevice);
      return nullptr;
    }
    // sr_config_set may be tried several times with the same value. Holding a reference of our own
    // keeps the value alive from one try to the next, until the unref after them.
    g_variant_ref_sink(pValue);
    // The device's own option, or one of a channel group (the demo's pattern).
    bool bSet = sr_config_set(pDevice->pSdi, nullptr, pInfo->key, pValue) == SR_OK;
    // The groups are tried in order and the first that accepts the value ends the search, so later
    // groups keep their setting.
    for (GSList* p = sr_dev_inst_channel_groups_get(pDevice->pSdi); p != nullptr && !bSet; p = p->next)
      bSet = sr_config_set(pDevice->pSdi, static_cast<sr_channel_group*>(p->data), pInfo->key, pValue) == SR_OK;
    g_variant_unref(pValue);
    if (!bSet) {
      SetText(achError, "option " + option.strKey + "=" + option.strValue + " is refused by " + strDriver +
                            " (-D" + strDriver + ":help lists its options and values)");
      CloseDevice(pDevice);
      return nullptr;
    }
  }

  // The caller's info is untouched when a step above fails, but may be partly filled when one
  // below does; it counts only if a device is returned.
  std::memset(pInfo, 0, sizeof *pInfo);
  GVariant* pRate = nullptr;
  // Read after the options were set, so a samplerate option shows in it. The rate stays 0 for a
  // device that reports none.
  if (sr_config_get(pDriver, pDevice->pSdi, nullptr, SR_CONF_SAMPLERATE, &pRate) == SR_OK && pRate != nullptr) {
    pInfo->u64SampleRate = g_variant_get_uint64(pRate);
    g_variant_unref(pRate);
  }
  for (GSList* p = sr_dev_inst_channels_get(pDevice->pSdi); p != nullptr; p = p->next) {
    auto* pChannel = static_cast<sr_channel*>(p->data);
    if (pChannel->type != SR_CHANNEL_LOGIC) {
      // Only logic channels are recorded: the others cost the device's time.
      sr_dev_channel_enable(pChannel, FALSE);
      continue;
    }
    if (!pChannel->enabled || pInfo->nChannels >= DEVICE_MAX_CHANNELS) continue;
    // The index is libsigrok's own number for the channel, not its place in this list: with only
    // D0 and D2 enabled, anIndex holds 0 and 2. Logic channels past DEVICE_MAX_CHANNELS are not
    // listed.
    pInfo->anIndex[pInfo->nChannels] = pChannel->index;
    std::snprintf(pInfo->aszName[pInfo->nChannels], DEVICE_NAME_SIZE, "%s", pChannel->name);
    ++pInfo->nChannels;
  }
  std::string strDevice;
  for (const char* psz : {sr_dev_inst_vendor_get(pDevice->pSdi), sr_dev_inst_model_get(pDevice->pSdi)})
    if (psz != nullptr && *psz != '\0') strDevice += (strDevice.empty() ? "" : " ") + std::string(psz);
  std::snprintf(pInfo->achDevice, sizeof pInfo->achDevice, "%s", strDevice.empty() ? pDriver->name : strDevice.c_str());
  if (pInfo->nChannels == 0) {
    SetText(achError, DeviceText(pDriver, pDevice->pSdi) + ": no logic channels");
    CloseDevice(pDevice);
    return nullptr;
  }
  // If the device cannot be added, the session already exists and CloseDevice destroys it.
  if (sr_session_new(g_pContext, &pDevice->pSession) != SR_OK || sr_session_dev_add(pDevice->pSession, pDevice->pSdi) != SR_OK) {
    SetText(achError, "libsigrok cannot make a session");
    CloseDevice(pDevice);
    return nullptr;
  }
  return pDevice;
}

// Receives the session's packets while RunDevice is inside sr_session_run and passes the logic
// ones on. Once bStopped is set, packets still on their way are dropped.
void OnData(const sr_dev_inst*, const sr_datafeed_packet* pPacket, void* pData)
{
  auto* pDevice = static_cast<DEVICE*>(pData);
  if (pPacket->type != SR_DF_LOGIC || pDevice->pEnd->bStopped) return;
  const auto* pLogic = static_cast<const sr_datafeed_logic*>(pPacket->payload);
  if (pLogic->unitsize <= 0 || pLogic->length == 0) return;
  // length is in bytes: 4096 bytes with a unit size of 2 are 2048 samples. The count includes the
  // packet on which pfnLogic asks to stop.
  pDevice->pEnd->u64Samples += pLogic->length / static_cast<std::uint64_t>(pLogic->unitsize);
  if (!pDevice->pfnLogic(pDevice->pContext, static_cast<const std::uint8_t*>(pLogic->data), pLogic->length, pLogic->unitsize)) {
    pDevice->pEnd->bStopped = true;
    sr_session_stop(pDevice->pSession);
  }
}

// Blocks until the session ends. False means it never started; true can still come with a text in
// pEnd->achError, the last error logged during the run. The DEVICE keeps pEnd afterwards, so the
// caller's structure must outlive any later StopDevice.
bool RunDevice(void* pDevice, PFN_DEVICE_LOGIC pfnLogic, void* pContext, DEVICE_END* pEnd)
{
  auto* p = static_cast<DEVICE*>(pDevice);
  std::memset(pEnd, 0, sizeof *pEnd);
  p->pfnLogic = pfnLogic;
  p->pContext = pContext;
  p->pEnd = pEnd;
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_strLastError.clear();
    g_bCollectErrors = true;
  }
  // The session outlives a run. Without this a second run would have OnData registered twice and
  // count every packet double.
  sr_session_datafeed_callback_remove_all(p->pSession);
  sr_session_datafeed_callback_add(p->pSession, OnData, p);
  const int nStart = sr_session_start(p->pSession);
  if (nStart == SR_OK) sr_session_run(p->pSession);
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_bCollectErrors = false;
  if (nStart != SR_OK) {
    SetText(pEnd->achError, "the device does not start: " + (g_strLastError.empty() ? std::string(sr_strerror(nStart)) : g_strLastError));
    return false;
  }
  SetText(pEnd->achError, g_strLastError);
  return true;
}

// Sets the flag first, so that OnData ignores what still arrives, then asks the session to end,
// which lets sr_session_run in RunDevice return. pEnd is null until the first run.
void StopDevice(void* pDevice)
{
  auto* p = static_cast<DEVICE*>(pDevice);
  if (p->pEnd != nullptr) p->pEnd->bStopped = true;
  sr_session_stop(p->pSession);
}

bool ListDrivers(PFN_DEVICE_LINE pfnLine, void* pContext, char* achError)
{
  const CLibraryAllocations allocations;
  if (!Initialise(achError)) return false;
  pfnLine(pContext, "Drivers (-D<driver>[:<option>=<value>...]):");
  for (sr_dev_driver** pp = sr_driver_list(g_pContext); pp != nullptr && *pp != nullptr; ++pp) {
    char ach[256];
    std::snprintf(ach, sizeof ach, "  %-24s %s", (*pp)->name, (*pp)->longname);
    // Here and below, the text lives only for the length of the call; a pfnLine that keeps a line
    // must copy it.
    pfnLine(pContext, ach);
  }
  // As sigrok-cli --scan: every driver scans without options (serial ones
  // need conn= and find nothing so).
  pfnLine(pContext, "Devices found:");
  bool bAny = false;
  for (sr_dev_driver** pp = sr_driver_list(g_pContext); pp != nullptr && *pp != nullptr; ++pp) {
    // A driver that does not start is passed over, so one failure does not end the listing.
    if (!InitDriver(*pp)) continue;
    GSList* pDevices = sr_driver_scan(*pp, nullptr);
    for (GSList* p = pDevices; p != nullptr; p = p->next) {
      pfnLine(pContext, ("  " + DeviceText(*pp, static_cast<sr_dev_inst*>(p->data))).c_str());
      bAny = true;
    }
    g_slist_free(pDevices);
  }
  if (!bAny) pfnLine(pContext, "  none");
  return true;
}

// "  samplerate: Sample rate [20 kHz, 25 kHz, ...] (now 1 MHz)".
std::string OptionLine(const sr_dev_driver* pDriver, const sr_dev_inst* pSdi, const sr_channel_group* pGroup, std::uint32_t u32Key)
{
  // An empty string means that libsigrok does not know the key, and the callers print no line.
  // With pSdi null, as for scan options, the line has only the id and the name.
  const sr_key_info* pInfo = sr_key_info_get(SR_KEY_CONFIG, u32Key);
  if (pInfo == nullptr || pInfo->id == nullptr) return std::string();
  std::string str = std::string("  ") + pInfo->id + ": " + (pInfo->name != nullptr ? pInfo->name : "");
  GVariant* pList = nullptr;
  if (pSdi != nullptr && sr_config_list(pDriver, pSdi, pGroup, u32Key, &pList) == SR_OK && pList != nullptr) {
    if (u32Key == SR_CONF_SAMPLERATE) {
      // A device gives its rates either as a list of values or as a range with a step. Each lookup
      // returns a reference of its own or null.
      GVariant* pRates = g_variant_lookup_value(pList, "samplerates", G_VARIANT_TYPE("at"));
      GVariant* pSteps = g_variant_lookup_value(pList, "samplerate-steps", G_VARIANT_TYPE("at"));
      if (pRates != nullptr) {
        gsize n = 0;
        const auto* pu = static_cast<const guint64*>(g_variant_get_fixed_array(pRates, &n, sizeof(guint64)));
        str += " [";
        for (gsize k = 0; k < n; ++k) {
          char* psz = sr_samplerate_string(pu[k]);
          str += (k == 0 ? "" : ", ") + std::string(psz);
          g_free(psz);
        }
        str += "]";
        g_variant_unref(pRates);
      } else if (pSteps != nullptr) {
        gsize n = 0;
        const auto* pu = static_cast<const guint64*>(g_variant_get_fixed_array(pSteps, &n, sizeof(guint64)));
        // The three numbers are lowest, highest and step; the step is not shown. {1, 1000000000,
        // 1} prints as "[1 Hz - 1 GHz]".
        if (n == 3) {
          char* pszLow = sr_samplerate_string(pu[0]);
          char* pszHigh = sr_samplerate_string(pu[1]);
          str += std::string(" [") + pszLow + " - " + pszHigh + "]";
          g_free(pszLow);
          g_free(pszHigh);
        }
        g_variant_unref(pSteps);
      }
    } else if (g_variant_is_of_type(pList, G_VARIANT_TYPE("as"))) {
      gsize n = 0;
      const gchar** apsz = g_variant_get_strv(pList, &n);
      str += " [";
      for (gsize k = 0; k < n; ++k) str += (k == 0 ? "" : ", ") + std::string(apsz[k]);
      str += "]";
      // Frees just the array: the strings belong to pList, which must therefore be released after
      // the loop.
      g_free(apsz);
    }
    g_variant_unref(pList);
  }
  GVariant* pNow = nullptr;
  if (pSdi != nullptr && sr_config_get(pDriver, pSdi, pGroup, u32Key, &pNow) == SR_OK && pNow != nullptr) {
    gchar* psz = u32Key == SR_CONF_SAMPLERATE ? sr_samplerate_string(g_variant_get_uint64(pNow)) : g_variant_print(pNow, FALSE);
    str += std::string(" (now ") + psz + ")";
    g_free(psz);
    g_variant_unref(pNow);
  }
  return str;
}

// Prints the scan options, which need no device, then those of the first device a scan without
// options finds. Finding none is still a success: the reason is printed in place of the device's
// options.
bool HelpDriver(const char* pszDriver, PFN_DEVICE_LINE pfnLine, void* pContext, char* achError)
{
  const CLibraryAllocations allocations;
  if (!Initialise(achError)) return false;
  sr_dev_driver* pDriver = FindDriver(pszDriver);
  if (pDriver == nullptr) {
    SetText(achError, std::string("no libsigrok driver ") + pszDriver + " (-D? lists them)");
    return false;
  }
  pfnLine(pContext, (std::string(pDriver->name) + " - " + pDriver->longname).c_str());
  pfnLine(pContext, "Options to find the device:");
  GArray* pScanKeys = sr_driver_scan_options_list(pDriver);
  for (guint k = 0; pScanKeys != nullptr && k < pScanKeys->len; ++k) {
    const std::string str = OptionLine(pDriver, nullptr, nullptr, g_array_index(pScanKeys, std::uint32_t, k));
    if (!str.empty()) pfnLine(pContext, str.c_str());
  }
  if (pScanKeys != nullptr) g_array_free(pScanKeys, TRUE);
  std::string strReason;
  sr_dev_inst* pSdi = Scan(pDriver, {}, strReason);
  if (pSdi == nullptr) {
    pfnLine(pContext, ("Options of the device: " + strReason).c_str());
    return true;
  }
  // A device that does not open is still described, with whatever libsigrok answers for it; bOpen
  // keeps the close at the end matched to a successful open.
  const bool bOpen = sr_dev_open(pSdi) == SR_OK;
  pfnLine(pContext, ("Options of the device (" + DeviceText(pDriver, pSdi) + "):").c_str());
  // The null group stands for the device itself, so its own options come before those of its
  // channel groups.
  std::vector<const sr_channel_group*> apGroups = {nullptr};
  for (GSList* p = sr_dev_inst_channel_groups_get(pSdi); p != nullptr; p = p->next) apGroups.push_back(static_cast<sr_channel_group*>(p->data));
  for (const sr_channel_group* pGroup : apGroups) {
    GArray* pKeys = sr_dev_options(pDriver, pSdi, pGroup);
    if (pKeys == nullptr) continue;
    if (pGroup != nullptr && pKeys->len > 0) pfnLine(pContext, (std::string(" of the channels ") + pGroup->name + ":").c_str());
    for (guint k = 0; k < pKeys->len; ++k) {
      const std::uint32_t u32 = g_array_index(pKeys, std::uint32_t, k) & ~(SR_CONF_GET | SR_CONF_SET | SR_CONF_LIST);
      // What cannot be set is no option of -D's (the device's class, its channel count).
      if ((sr_dev_config_capabilities_list(pSdi, pGroup, static_cast<int>(u32)) & SR_CONF_SET) == 0) continue;
      const std::string str = OptionLine(pDriver, pSdi, pGroup, u32);
      if (!str.empty()) pfnLine(pContext, str.c_str());
    }
    g_array_free(pKeys, TRUE);
  }
  if (bOpen) sr_dev_close(pSdi);
  return true;
}

// The initialisers go by position, so their order must be that of DEVICE_MODULE's members.
const DEVICE_MODULE g_module = {DEVICE_MODULE_VERSION, ListDrivers, HelpDriver, OpenDevice, RunDevice, StopDevice, CloseDevice};

}  // namespace

// The C name lets the loader look the function up unmangled, and the attribute exports it even
// when symbols are hidden by default. The table is static: the pointer is valid while the library
// stays loaded and must not be freed.
extern "C" __attribute__((visibility("default"))) const DEVICE_MODULE* SigtraceDeviceModule() { return &g_module; }
