// sigtrace-srd.so: libsigrokdecode's decoders behind FOREIGN_MODULE. One
// srd_init per process, one session at a time; the annotations the decoder
// reports from its own thread are handed over after each chunk sent.
// Python's header comes first, as it asks.
#include <Python.h>
#include <libsigrokdecode/libsigrokdecode.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decode/foreign_module.h"

namespace {

std::mutex g_mutexSession;  // one session at a time
bool g_bInitialised = false;  // srd_init ran; guarded by g_mutexSession

// Holds its own copies of the strings, so an entry stays valid after the callback that made it and
// after the session.
struct FOUND {
  std::uint64_t nStart, nEnd;  // samples
  std::string strClass, strText;
};

struct COLLECTED {
  std::mutex mutex;             // the callbacks come from the decoder's thread
  std::vector<FOUND> aFound;    // since the last hand-over
  srd_decoder_inst* pTop = nullptr;  // the decoder whose annotations are wanted: the top of the stack
};

// Cuts the text to FOREIGN_TEXT_SIZE including its terminator; the caller's buffer must be at
// least that large.
void SetError(char* ach, const std::string& str) { std::snprintf(ach, FOREIGN_TEXT_SIZE, "%s", str.c_str()); }

// What libsigrokdecode logs as an error while a session runs: a decoder's
// Python exception comes only so, the session's result says no more than
// "unknown error". Its traceback ends with the exception's own line
// ("ZeroDivisionError: float division by zero"), which is kept, with the
// instance it names. The texts are the decoder's: they are escaped where
// they are shown, as the rest of the module's messages are.
struct LOGGED {
  std::string strLast;      // the last line of the last error logged; empty: none
  std::string strInstance;  // the last instance an error named ("morse-1"); empty: none
};

std::mutex g_mutexLog;          // the log comes from the decoder's thread too
LOGGED* g_pLogged = nullptr;    // the running session's; null: none runs, the log is dropped

constexpr const char* INSTANCE_WORDS = "Protocol decoder instance ";

int OnLog(void*, int nLevel, const char* pszFormat, va_list args)
{
  if (nLevel > SRD_LOG_ERR) return SRD_OK;
  char ach[FOREIGN_TEXT_SIZE * 4];
  std::vsnprintf(ach, sizeof ach, pszFormat, args);
  std::string str = ach;
  str.erase(str.find_last_not_of(" \t\r\n") + 1);
  const std::size_t nLine = str.find_last_of('\n');
  if (nLine != std::string::npos) str.erase(0, nLine + 1);
  if (str.empty()) return SRD_OK;
  std::string strInstance;
  // "ZeroDivisionError: Protocol decoder instance morse-1: : float division
  // by zero", the exception's summary, reads as its own line does.
  const std::size_t nWords = str.find(INSTANCE_WORDS);
  if (nWords != std::string::npos) {
    const std::size_t nId = nWords + std::strlen(INSTANCE_WORDS);
    const std::size_t nIdEnd = str.find(':', nId);
    if (nIdEnd != std::string::npos) {
      strInstance = str.substr(nId, nIdEnd - nId);
      std::size_t nRest = nIdEnd + 1;
      while (nRest < str.size() && (str[nRest] == ' ' || str[nRest] == ':')) ++nRest;
      str.erase(nWords, nRest - nWords);
    }
  }
  std::lock_guard<std::mutex> lock(g_mutexLog);
  if (g_pLogged == nullptr) return SRD_OK;
  g_pLogged->strLast = str;
  if (!strInstance.empty()) g_pLogged->strInstance = strInstance;
  return SRD_OK;
}

// Keeps what is logged while it lives: around a session's run.
class CLogKept {
 public:
  CLogKept()
  {
    std::lock_guard<std::mutex> lock(g_mutexLog);
    g_pLogged = &m_logged;
  }
  ~CLogKept()
  {
    std::lock_guard<std::mutex> lock(g_mutexLog);
    g_pLogged = nullptr;
  }
  CLogKept(const CLogKept&) = delete;
  CLogKept& operator=(const CLogKept&) = delete;

  LOGGED Logged() const
  {
    std::lock_guard<std::mutex> lock(g_mutexLog);
    return m_logged;
  }

 private:
  LOGGED m_logged;
};

bool Initialise(char* achError)
{
  if (g_bInitialised) return true;
  // Errors only, to OnLog: nothing of libsigrokdecode's own reaches stderr.
  srd_log_callback_set(OnLog, nullptr);
  srd_log_loglevel_set(SRD_LOG_ERR);
  const int nResult = srd_init(nullptr);
  if (nResult != SRD_OK) {
    SetError(achError, std::string("libsigrokdecode does not start: ") + srd_strerror(nResult));
    return false;
  }
  g_bInitialised = true;
  return true;
}

// A decoder's id is the name of its Python module in libsigrokdecode's
// folder: lower-case letters, digits and '_'. Anything else would be
// imported as Python reads it (".uart" relative to a package, "os.path"
// from the interpreter's own library), so it is no decoder of ours to load.
// Nor is a module of that name that is not in a decoder folder: "this" or
// "antigravity" of the interpreter's library would run on import.
bool IsDecoderId(const char* pszId)
{
  if (*pszId == '\0') return false;
  for (const char* p = pszId; *p != '\0'; ++p)
    if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_')) return false;
  GSList* pPaths = srd_searchpaths_get();
  bool bFound = false;
  for (GSList* p = pPaths; p != nullptr && !bFound; p = p->next) {
    const std::string strInit = std::string(static_cast<const char*>(p->data)) + "/" + pszId + "/__init__.py";
    bFound = access(strInit.c_str(), R_OK) == 0;
  }
  g_slist_free_full(pPaths, g_free);
  return bFound;
}

const srd_decoder* LoadDecoder(const char* pszId, char* achError)
{
  const srd_decoder* pDecoder = nullptr;
  if (IsDecoderId(pszId)) {
    pDecoder = srd_decoder_get_by_id(pszId);
    // A module that loads but registers under another id is none either.
    if (pDecoder == nullptr && srd_decoder_load(pszId) == SRD_OK) pDecoder = srd_decoder_get_by_id(pszId);
  }
  if (pDecoder == nullptr)
    SetError(achError, std::string("decoder ") + pszId + " is neither ours (uart, spi, i2c, bus) nor libsigrokdecode's");
  return pDecoder;
}

// Joins the ids with commas, the required channels first and the optional ones after them.
std::string ChannelList(const srd_decoder* pDecoder)
{
  std::string str;
  for (const GSList* p : {pDecoder->channels, pDecoder->opt_channels})
    for (; p != nullptr; p = p->next) {
      if (!str.empty()) str += ',';
      str += static_cast<srd_channel*>(p->data)->id;
    }
  return str;
}

// achList serves both outcomes: the channel list on true, the error text on false.
bool Channels(const char* pszId, char* achList)
{
  std::lock_guard<std::mutex> lock(g_mutexSession);
  if (!Initialise(achList)) return false;
  const srd_decoder* pDecoder = LoadDecoder(pszId, achList);
  if (pDecoder == nullptr) return false;
  SetError(achList, ChannelList(pDecoder));
  return true;
}

void OnAnnotation(srd_proto_data* pData, void* pContext)
{
  auto* pCollected = static_cast<COLLECTED*>(pContext);
  if (pData->pdo->di != pCollected->pTop) return;
  const auto* pAnnotation = static_cast<const srd_proto_data_annotation*>(pData->data);
  const srd_decoder* pDecoder = pData->pdo->di->decoder;
  const GSList* pClass = g_slist_nth(pDecoder->annotations, static_cast<guint>(pAnnotation->ann_class));
  const char* pszClass = pClass != nullptr ? static_cast<char**>(pClass->data)[0] : "";
  const char* pszText = pAnnotation->ann_text != nullptr && pAnnotation->ann_text[0] != nullptr ? pAnnotation->ann_text[0] : "";
  // A decoder may put a start before the first sample, which reaches us
  // wrapped around (can at a fast bit rate below its nominal one), or an end
  // before its start: the span is kept within the samples, ending at or after its start.
  std::uint64_t nStart = pData->start_sample, nEnd = pData->end_sample;
  if (static_cast<std::int64_t>(nStart) < 0) nStart = 0;
  if (static_cast<std::int64_t>(nEnd) < 0) nEnd = 0;
  nEnd = std::max(nStart, nEnd);
  std::lock_guard<std::mutex> lock(pCollected->mutex);
  pCollected->aFound.push_back({nStart, nEnd, pszClass, pszText});
}

std::string ValueText(GVariant* pValue)
{
  if (g_variant_is_of_type(pValue, G_VARIANT_TYPE_STRING)) return g_variant_get_string(pValue, nullptr);
  if (g_variant_is_of_type(pValue, G_VARIANT_TYPE_INT64)) return std::to_string(g_variant_get_int64(pValue));
  if (g_variant_is_of_type(pValue, G_VARIANT_TYPE_DOUBLE)) {
    char ach[40];
    std::snprintf(ach, sizeof ach, "%g", g_variant_get_double(pValue));
    return ach;
  }
  return "?";
}

// What an option takes, as our own decoders say it: "a, b or c" for a list
// of values, else the type of its default.
std::string ValidText(const srd_decoder_option& option)
{
  std::string strValid;
  for (const GSList* v = option.values; v != nullptr; v = v->next) {
    if (!strValid.empty()) strValid += v->next == nullptr ? " or " : ", ";
    strValid += ValueText(static_cast<GVariant*>(v->data));
  }
  if (!strValid.empty()) return strValid;
  if (g_variant_is_of_type(option.def, G_VARIANT_TYPE_INT64)) return "a whole number";
  if (g_variant_is_of_type(option.def, G_VARIANT_TYPE_DOUBLE)) return "a number";
  return "text in UTF-8";
}

// The option's value in the type of its default (a reference the caller
// owns), or null when the text is
// not of that type or not among its values: libsigrokdecode does not check
// them, and a decoder would fail on such a value only once its session runs.
GVariant* OptionValue(const srd_decoder_option& option, const char* pszValue)
{
  char* pEnd = nullptr;
  GVariant* pValue = nullptr;
  if (g_variant_is_of_type(option.def, G_VARIANT_TYPE_INT64)) {
    const long long ll = std::strtoll(pszValue, &pEnd, 0);
    if (*pszValue != '\0' && *pEnd == '\0') pValue = g_variant_new_int64(ll);
  } else if (g_variant_is_of_type(option.def, G_VARIANT_TYPE_DOUBLE)) {
    const double d = std::strtod(pszValue, &pEnd);
    if (*pszValue != '\0' && *pEnd == '\0') pValue = g_variant_new_double(d);
  } else if (g_utf8_validate(pszValue, -1, nullptr)) {
    pValue = g_variant_new_string(pszValue);
  }
  if (pValue == nullptr) return nullptr;
  g_variant_ref_sink(pValue);
  if (option.values == nullptr) return pValue;
  for (const GSList* v = option.values; v != nullptr; v = v->next)
    if (g_variant_equal(pValue, static_cast<GVariant*>(v->data))) return pValue;
  g_variant_unref(pValue);
  return nullptr;
}

// The options as libsigrokdecode takes them, each in the type of its
// default; null with the reason in achError for an unknown one or a bad value.
GHashTable* OptionTable(const srd_decoder* pDecoder, const FOREIGN_OPTION* pGiven, int nGiven, char* achError)
{
  const std::string strWho = std::string("decoder ") + pDecoder->id + ": ";
  GHashTable* pOptions = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, reinterpret_cast<GDestroyNotify>(g_variant_unref));
  for (int i = 0; i < nGiven; ++i) {
    const srd_decoder_option* pOption = nullptr;
    std::string strNames;
    for (const GSList* l = pDecoder->options; l != nullptr; l = l->next) {
      const auto* po = static_cast<const srd_decoder_option*>(l->data);
      if (!strNames.empty()) strNames += ", ";
      strNames += po->id;
      if (std::strcmp(po->id, pGiven[i].pszName) == 0) pOption = po;
    }
    if (pOption == nullptr) {
      const std::string strChannels = ChannelList(pDecoder);
      std::string strAll = strChannels;
      if (!strNames.empty()) strAll += (strAll.empty() ? "" : ", ") + strNames;
      SetError(achError, strWho + "unknown option " + pGiven[i].pszName + "; options: " + strAll);
      g_hash_table_destroy(pOptions);
      return nullptr;
    }
    GVariant* pValue = OptionValue(*pOption, pGiven[i].pszValue);
    if (pValue == nullptr) {
      SetError(achError, strWho + pGiven[i].pszName + "=" + pGiven[i].pszValue + " is not valid; give " + ValidText(*pOption));
      g_hash_table_destroy(pOptions);
      return nullptr;
    }
    g_hash_table_insert(pOptions, g_strdup(pOption->id), pValue);
  }
  return pOptions;
}

// Stops a decoder that never comes back from a chunk: libsigrokdecode waits
// for its thread to take the whole chunk, and a decoder looping in its
// Python code (a wait that skips no samples, for ever) never does, nor
// looks at any request to end. While a chunk is sent, this watches the
// decoder's place in the samples and the caller's stop request, and when
// the place stands still for the limit, or a stop is asked, raises an
// exception in the thread that runs the decoder's Python code, which the
// interpreter delivers between two of its steps. The decoder's decode()
// then ends, and the chunk's sending with it.
class CStuckDecoderStop {
 public:
  CStuckDecoderStop(srd_decoder_inst* pInstance, const FOREIGN_DECODE& decode)
      : m_pInstance(pInstance), m_decode(decode), m_thread([this] { Watch(); })
  {
  }
  ~CStuckDecoderStop() { End(); }
  CStuckDecoderStop(const CStuckDecoderStop&) = delete;
  CStuckDecoderStop& operator=(const CStuckDecoderStop&) = delete;

  // Around each srd_session_send: watched only meanwhile.
  void Sending(bool bSending)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSending = bSending;
    ++m_nSends;
  }
  // FOREIGN_STOPPED_*: why the decoder was stopped, once it was.
  int Stopped() const { return m_nStopped.load(); }
  // The watching ended; before the session ends, which takes the interpreter's lock.
  void End()
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bEnd = true;
    }
    m_cvEnd.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  static constexpr std::chrono::milliseconds LOOK_EVERY{20};
  // Again while the chunk still does not end: the decoder may have caught the first.
  static constexpr std::chrono::milliseconds RAISE_AGAIN_EVERY{500};

  srd_decoder_inst* m_pInstance;  // the lowest decoder, the one the samples go to
  const FOREIGN_DECODE& m_decode;
  std::mutex m_mutex;             // guards the three below
  std::condition_variable m_cvEnd;
  bool m_bEnd = false;
  bool m_bSending = false;
  unsigned long m_nSends = 0;     // chunks begun and ended: a new chunk is progress
  std::atomic<int> m_nStopped{FOREIGN_STOPPED_NOT};
  std::thread m_thread;           // last: it starts once the rest is set

  std::uint64_t Place()
  {
    g_mutex_lock(&m_pInstance->data_mutex);
    const std::uint64_t nPlace = m_pInstance->abs_cur_samplenum;
    g_mutex_unlock(&m_pInstance->data_mutex);
    return nPlace;
  }

  void Watch()
  {
    using Clock = std::chrono::steady_clock;
    unsigned long nSendsSeen = 0;
    std::uint64_t nPlaceSeen = 0;
    Clock::time_point tpMoved = Clock::now(), tpRaised{};
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_cvEnd.wait_for(lock, LOOK_EVERY, [this] { return m_bEnd; })) {
      const Clock::time_point tpNow = Clock::now();
      if (!m_bSending) {
        tpMoved = tpNow;
        continue;
      }
      const std::uint64_t nPlace = Place();
      if (m_nSends != nSendsSeen || nPlace != nPlaceSeen) {
        nSendsSeen = m_nSends;
        nPlaceSeen = nPlace;
        tpMoved = tpNow;
      }
      if (m_nStopped.load() == FOREIGN_STOPPED_NOT) {
        if (m_decode.pfnStopAsked != nullptr && m_decode.pfnStopAsked(m_decode.pContext))
          m_nStopped.store(FOREIGN_STOPPED_ASKED);
        else if (m_decode.u32NoProgressMs != 0 && tpNow - tpMoved >= std::chrono::milliseconds(m_decode.u32NoProgressMs))
          m_nStopped.store(FOREIGN_STOPPED_NO_PROGRESS);
        else
          continue;
      } else if (tpNow - tpRaised < RAISE_AGAIN_EVERY) {
        continue;
      }
      tpRaised = tpNow;
      // The interpreter's lock may wait for the decoder's thread to give it up.
      lock.unlock();
      RaiseInDecoderThread();
      lock.lock();
    }
  }

  // The decoder's thread is the one in the interpreter, other than this
  // one, that runs Python code: one session runs at a time, and the thread
  // sending the chunk waits outside it.
  static void RaiseInDecoderThread()
  {
    const PyGILState_STATE state = PyGILState_Ensure();
    PyThreadState* const pOwn = PyThreadState_Get();
    for (PyThreadState* pThread = PyInterpreterState_ThreadHead(PyThreadState_GetInterpreter(pOwn)); pThread != nullptr;
         pThread = PyThreadState_Next(pThread)) {
      if (pThread == pOwn) continue;
      PyFrameObject* pFrame = PyThreadState_GetFrame(pThread);
      if (pFrame == nullptr) continue;
      Py_DECREF(pFrame);
      PyThreadState_SetAsyncExc(pThread->thread_id, PyExc_KeyboardInterrupt);
    }
    PyGILState_Release(state);
  }
};

// The first of a decoder's inputs or outputs: "logic", "i2c", ...
const char* FirstOf(const GSList* p) { return p != nullptr ? static_cast<const char*>(p->data) : ""; }

bool Decode(FOREIGN_DECODE* p)
{
  std::lock_guard<std::mutex> lock(g_mutexSession);
  if (!Initialise(p->achError)) return false;
  const srd_decoder* pDecoder = LoadDecoder(p->pszId, p->achError);
  if (pDecoder == nullptr) return false;
  const std::string strWho = std::string("decoder ") + p->pszId + ": ";
  if (std::strcmp(FirstOf(pDecoder->inputs), "logic") != 0) {
    SetError(p->achError, std::string(p->pszId) + " decodes the output of " + FirstOf(pDecoder->inputs) + ": stack it as -P" +
                              FirstOf(pDecoder->inputs) + ":\u2026," + p->pszId);
    return false;
  }
  // Each stacked decoder takes what the one below it gives.
  std::vector<const srd_decoder*> apStacked;
  const srd_decoder* pBelow = pDecoder;
  for (int k = 0; k < p->nStacked; ++k) {
    const srd_decoder* pStacked = LoadDecoder(p->pStacked[k].pszId, p->achError);
    if (pStacked == nullptr) return false;
    if (std::strcmp(FirstOf(pStacked->inputs), FirstOf(pBelow->outputs)) != 0) {
      SetError(p->achError, std::string(pStacked->id) + " decodes the output of " + FirstOf(pStacked->inputs) + ", not " +
                                pBelow->id + "'s (" + FirstOf(pBelow->outputs) + ")");
      return false;
    }
    apStacked.push_back(pStacked);
    pBelow = pStacked;
  }

  GHashTable* pOptions = OptionTable(pDecoder, p->pOptions, p->nOptions, p->achError);
  if (pOptions == nullptr) return false;
  // Every channel the decoder cannot do without.
  for (const GSList* l = pDecoder->channels; l != nullptr; l = l->next) {
    const char* pszChannel = static_cast<const srd_channel*>(l->data)->id;
    bool bGiven = false;
    for (int i = 0; i < p->nChannels; ++i) bGiven = bGiven || std::strcmp(p->pChannels[i].pszId, pszChannel) == 0;
    if (!bGiven) {
      SetError(p->achError, strWho + "give " + pszChannel + "=<line>");
      g_hash_table_destroy(pOptions);
      return false;
    }
  }

  srd_session* pSession = nullptr;
  srd_session_new(&pSession);
  srd_decoder_inst* pInstance = srd_inst_new(pSession, p->pszId, pOptions);
  g_hash_table_destroy(pOptions);
  if (pInstance == nullptr) {
    SetError(p->achError, strWho + "libsigrokdecode refused its options");
    srd_session_destroy(pSession);
    return false;
  }
  COLLECTED collected;
  collected.pTop = pInstance;
  for (int k = 0; k < p->nStacked; ++k) {
    GHashTable* pStackedOptions = OptionTable(apStacked[static_cast<std::size_t>(k)], p->pStacked[k].pOptions,
                                              p->pStacked[k].nOptions, p->achError);
    srd_decoder_inst* pUpper = pStackedOptions != nullptr ? srd_inst_new(pSession, p->pStacked[k].pszId, pStackedOptions) : nullptr;
    if (pStackedOptions != nullptr) g_hash_table_destroy(pStackedOptions);
    if (pUpper == nullptr || srd_inst_stack(pSession, collected.pTop, pUpper) != SRD_OK) {
      if (pStackedOptions != nullptr)
        SetError(p->achError, std::string("decoder ") + p->pStacked[k].pszId + ": libsigrokdecode refused its options");
      srd_session_destroy(pSession);
      return false;
    }
    collected.pTop = pUpper;
  }
  GHashTable* pChannels = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, reinterpret_cast<GDestroyNotify>(g_variant_unref));
  for (int i = 0; i < p->nChannels; ++i)
    g_hash_table_insert(pChannels, g_strdup(p->pChannels[i].pszId), g_variant_ref_sink(g_variant_new_int32(p->pChannels[i].nIndex)));
  const int nChannelsSet = srd_inst_channel_set_all(pInstance, pChannels);
  g_hash_table_destroy(pChannels);
  bool bGood = nChannelsSet == SRD_OK;
  if (!bGood) SetError(p->achError, strWho + "libsigrokdecode refused its channels");
  // A decoder's exception, in its start() or its decode(): the decoder of
  // the stack that raised it, by its instance's name, and the line logged.
  CLogKept logKept;
  const auto exception = [p, pInstance, &logKept]() -> std::string {
    const LOGGED logged = logKept.Logged();
    if (logged.strLast.empty()) return "";
    std::string strRaiser = p->pszId;
    for (const srd_decoder_inst* pi = pInstance; pi != nullptr;
         pi = pi->next_di != nullptr ? static_cast<const srd_decoder_inst*>(pi->next_di->data) : nullptr)
      if (logged.strInstance == pi->inst_id) strRaiser = pi->decoder->id;
    return strRaiser + ": " + logged.strLast;
  };
  if (bGood) {
    srd_session_metadata_set(pSession, SRD_CONF_SAMPLERATE, g_variant_new_uint64(p->u64SampleRate));
    srd_pd_output_callback_add(pSession, SRD_OUTPUT_ANN, OnAnnotation, &collected);
    bGood = srd_session_start(pSession) == SRD_OK;
    if (!bGood) {
      const std::string strException = exception();
      SetError(p->achError, strWho + "libsigrokdecode's session does not start" + (strException.empty() ? "" : ": " + strException));
    }
  }
  // What the decoder found while a chunk was sent goes to the caller before
  // the next: in the order of the starts within it.
  std::vector<FOUND> aBatch;
  const auto handOver = [p, &collected, &aBatch] {
    {
      std::lock_guard<std::mutex> lockCollected(collected.mutex);
      aBatch.swap(collected.aFound);
    }
    std::stable_sort(aBatch.begin(), aBatch.end(), [](const FOUND& a, const FOUND& b) { return a.nStart < b.nStart; });
    for (const FOUND& found : aBatch)
      p->pfnAnnotation(p->pContext, found.nStart, found.nEnd, found.strClass.c_str(), found.strText.c_str());
    aBatch.clear();
  };
  // Each call's start is the previous call's end (exclusive).
  std::uint64_t nSent = 0;
  const std::uint8_t* pSamples = nullptr;
  std::uint64_t nSamples = 0;
  p->nStopped = FOREIGN_STOPPED_NOT;
  int nFailed = SRD_OK;  // what the send that failed returned
  CStuckDecoderStop stop(pInstance, *p);
  while (bGood && p->pfnChunk(p->pContext, &pSamples, &nSamples)) {
    stop.Sending(true);
    const int nResult = srd_session_send(pSession, nSent, nSent + nSamples, pSamples,
                                         nSamples * static_cast<std::uint64_t>(p->nUnitSize),
                                         static_cast<std::uint64_t>(p->nUnitSize));
    stop.Sending(false);
    if (stop.Stopped() != FOREIGN_STOPPED_NOT) {
      // Whatever the send returned, the decoder ended because it was stopped.
      p->nStopped = stop.Stopped();
      SetError(p->achError, strWho + "stopped");
      bGood = false;
    } else if (nResult != SRD_OK) {
      nFailed = nResult;
      bGood = false;
    }
    nSent += nSamples;
    if (bGood) handOver();
  }
  stop.End();
  // 0.5.3 has no end-of-data call: the session ends here, its thread with it.
  srd_session_terminate_reset(pSession);
  // Read once the decoder's thread ended: it logs the traceback on its way out.
  if (nFailed != SRD_OK) {
    const std::string strException = exception();
    SetError(p->achError, strWho + "libsigrokdecode stopped: " + (strException.empty() ? srd_strerror(nFailed) : strException));
  }
  srd_session_destroy(pSession);
  // A stopped decoder's annotations until then are kept.
  if (bGood || p->nStopped != FOREIGN_STOPPED_NOT) handOver();
  return bGood;
}

// "9600", "1.5", "none": a value as -P would give it.
bool Describe(const char* pszId, void* pContext, PFN_FOREIGN_LINE pfnLine, char* achError)
{
  std::lock_guard<std::mutex> lock(g_mutexSession);
  if (!Initialise(achError)) return false;
  if (pszId == nullptr) {
    srd_decoder_load_all();
    std::vector<std::string> astrLines;
    for (const GSList* l = srd_decoder_list(); l != nullptr; l = l->next) {
      const auto* pDecoder = static_cast<const srd_decoder*>(l->data);
      char ach[FOREIGN_TEXT_SIZE];
      std::snprintf(ach, sizeof ach, "  %-18s %s", pDecoder->id, pDecoder->longname);
      astrLines.push_back(ach);
    }
    std::sort(astrLines.begin(), astrLines.end());
    for (const std::string& str : astrLines) pfnLine(pContext, str.c_str());
    return true;
  }
  const srd_decoder* pDecoder = LoadDecoder(pszId, achError);
  if (pDecoder == nullptr) return false;
  pfnLine(pContext, (std::string(pDecoder->id) + ": " + pDecoder->longname + ", libsigrokdecode's").c_str());
  std::string strLines;
  for (const GSList* l = pDecoder->channels; l != nullptr; l = l->next)
    strLines += (strLines.empty() ? "" : ", ") + std::string(static_cast<srd_channel*>(l->data)->id);
  for (const GSList* l = pDecoder->opt_channels; l != nullptr; l = l->next)
    strLines += (strLines.empty() ? "" : ", ") + std::string(static_cast<srd_channel*>(l->data)->id) + " (may be left out)";
  if (pDecoder->inputs != nullptr && std::strcmp(static_cast<const char*>(pDecoder->inputs->data), "logic") != 0)
    strLines = std::string("none: decodes the output of ") + static_cast<const char*>(pDecoder->inputs->data);
  pfnLine(pContext, ("lines: " + (strLines.empty() ? std::string("none") : strLines)).c_str());
  pfnLine(pContext, "options:");
  for (const GSList* l = pDecoder->options; l != nullptr; l = l->next) {
    const auto* pOption = static_cast<const srd_decoder_option*>(l->data);
    std::string strValues;
    for (const GSList* v = pOption->values; v != nullptr; v = v->next)
      strValues += (strValues.empty() ? "" : ", ") + ValueText(static_cast<GVariant*>(v->data));
    char ach[FOREIGN_TEXT_SIZE];
    std::snprintf(ach, sizeof ach, "  %-16s (%s) %s%s%s", pOption->id, ValueText(pOption->def).c_str(), pOption->desc,
                  strValues.empty() ? "" : ": ", strValues.c_str());
    pfnLine(pContext, ach);
  }
  std::string strClasses;
  for (const GSList* l = pDecoder->annotations; l != nullptr; l = l->next)
    strClasses += (strClasses.empty() ? "" : ", ") + std::string(static_cast<char**>(l->data)[0]);
  pfnLine(pContext, ("classes: " + strClasses).c_str());
  return true;
}

const FOREIGN_MODULE s_module = {FOREIGN_MODULE_VERSION, Channels, Decode, Describe};

}  // namespace

// C linkage gives the function a plain name that can be looked up in the loaded library; the table
// it returns is static and lives as long as the library stays loaded.
extern "C" __attribute__((visibility("default"))) const FOREIGN_MODULE* SigtraceForeignModule() { return &s_module; }
