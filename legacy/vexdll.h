/* vexdll.dll: the legacy library's flat C interface. WAV files and format
 * conversions, the recorder's raw frame stream, wave play and record, the
 * clipboard, window helpers and small memory, string and file helpers.
 *
 * Strings are 8-bit and zero-terminated. Every record a function fills in
 * or keeps using after it returns is the caller's. Results are the widths
 * the callers were written against: 16-bit result codes (0 = success),
 * the wave device's 32-bit result numbers, and a few 32-bit counts.
 *
 * Environment: MURMEX_AUDIO picks the sound device, MURMEX_CLIPBOARD=file:PATH
 * keeps the headless clipboard in a file, MURMEX_PROGRAM_DIR says where the
 * frame decoder "dsp_trc.dll" and the codec drivers are found. */
#ifndef MURMEX_VEXDLL_H
#define MURMEX_VEXDLL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEXDLL_API __attribute__((visibility("default")))

/* ---- records ---------------------------------------------------------- */

/* A format record: these 18 bytes, then cbSize extra bytes. */
#pragma pack(push, 1)
typedef struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
} WAVEFORMATEX;
#pragma pack(pop)

/* Constants are enumerators, not macros, so that the header sits beside
 * C++ code that has names of its own for the same numbers. */
enum { VEX_FORMAT_PCM = 1, VEX_FORMAT_TRUESPEECH = 34, VEX_FORMAT_GSM610 = 49 };

/* One buffer of the sound device. */
typedef struct WAVEHDR {
    char* lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded;
    uintptr_t dwUser;
    uint32_t dwFlags;
    uint32_t dwLoops;
    struct WAVEHDR* lpNext;
    uintptr_t reserved;
} WAVEHDR;

enum { VEX_WHDR_DONE = 0x01, VEX_CHUNK_BYTES = 6144 };

typedef void* HWAVEOUT;
typedef void* HWAVEIN;
/* A window of the host program (for the Qt host, a QWidget*). */
typedef void* VexWindow;

/* Double-buffered playback: the device finishes header[current] next. The
 * request has ended when that header carries VEX_WHDR_DONE and total is at
 * most VEX_CHUNK_BYTES (the device marks a buffer done a moment before the
 * library moves current on). */
typedef struct WaveOutPlayState {
    uint32_t total;
    WAVEHDR header[2];
    uint32_t chunkStart;
    uint32_t queuedEnd;
    char* base;
    uint32_t current;
} WaveOutPlayState;

/* Recording into a WAV file: state 0 recording, 2 stop asked, 4 closing. */
typedef struct WaveInRecordState {
    int16_t state;
    WAVEHDR header;
    void* file;
    char* copyBuffer;
} WaveInRecordState;

/* A bitmap, as its object describes it; also stands for a device context
 * (the bitmap selected into it). Pixels are read only inside bmBits'
 * bmHeight rows of bmWidthBytes. */
typedef struct BITMAP {
    int32_t bmType;
    int32_t bmWidth;
    int32_t bmHeight;
    int32_t bmWidthBytes;
    uint16_t bmPlanes;
    uint16_t bmBitsPixel;
    void* bmBits;
} BITMAP;

typedef struct VexRect {
    int32_t left, top, right, bottom;
} VexRect;

typedef intptr_t (*VexWndProc)(VexWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);

enum { VEX_WM_NCHITTEST = 0x0084, VEX_HTCLIENT = 1, VEX_HTCAPTION = 2, VEX_MAX_SUBCLASSED = 20 };

/* What a program lends the library: its message box, clipboard and windows.
 * Any member left NULL keeps the headless behaviour for that service. */
typedef struct VexHostOps {
    uint32_t size; /* sizeof(VexHostOps) */
    void* context;
    /* A box with an OK button, owned by the window (may be NULL). */
    void (*message_box)(void* context, VexWindow owner, const char* caption, const char* text);
    /* Puts a RIFF/WAVE image on the clipboard: 0 done, non-zero when the
     * clipboard could not be opened. */
    int32_t (*clipboard_put_wave)(void* context, VexWindow owner, const uint8_t* image, uint32_t length);
    /* A copy of the clipboard's wave image, released with clipboard_free:
     * 0 with *image and *length set, 1 when there is no wave, -1 when the
     * clipboard could not be opened. */
    int32_t (*clipboard_get_wave)(void* context, VexWindow owner, uint8_t** image, uint32_t* length);
    void (*clipboard_free)(void* context, uint8_t* image);
    /* Calls each(number, name) for every format on the clipboard and returns
     * how many there are; -1 when the clipboard could not be opened. */
    int32_t (*clipboard_formats)(void* context, VexWindow owner,
                                 void (*each)(void* each_context, uint32_t number, const char* name),
                                 void* each_context);
    /* Installs a window procedure and answers the previous one. */
    VexWndProc (*window_set_proc)(void* context, VexWindow window, VexWndProc procedure);
    /* Shapes the window to the union of the rectangles (count 0: empty). */
    void (*window_set_region)(void* context, VexWindow window, const VexRect* rects, uint32_t count);
} VexHostOps;

/* Installs a program's services (copied); NULL goes back to headless, where
 * a box is one line "caption: text" on stderr. 0, or 1 for a record whose
 * size is smaller than the first three members. */
VEXDLL_API int32_t vex_SetHost(const VexHostOps* ops);

/* ---- conversions ------------------------------------------------------ */

VEXDLL_API uint32_t find_driver(uint16_t tag);
VEXDLL_API uint32_t get_format_size(uint32_t driver, uint16_t tag);
VEXDLL_API uint16_t get_driver_format(uint32_t driver, uint16_t tag, WAVEFORMATEX* format);

#define VEX_CONVERT_ARGS                                                                              \
    const WAVEFORMATEX *sourceFormat, const void *source, uint32_t sourceLength, WAVEFORMATEX *targetFormat, \
        void *target, uint32_t targetCapacity, uint32_t *targetLength
VEXDLL_API uint16_t convertPCM_to_ACM(VEX_CONVERT_ARGS);
VEXDLL_API uint16_t convertPCM_to_mem(VEX_CONVERT_ARGS);
VEXDLL_API uint16_t convertACM_to_PCM(VEX_CONVERT_ARGS);
VEXDLL_API uint16_t convertGSM_to_mem(VEX_CONVERT_ARGS);
VEXDLL_API uint16_t convertPCM_to_PCM(VEX_CONVERT_ARGS);
#undef VEX_CONVERT_ARGS
VEXDLL_API uint16_t convertPCMfile_to_file(const char* sourcePath, const char* targetPath, uint16_t targetTag);

VEXDLL_API uint16_t wave_INFO(const char* path, uint32_t* formatLength, uint32_t* dataLength);
VEXDLL_API uint16_t wave_read(const char* path, WAVEFORMATEX* format, void* data, uint32_t* capacity);
VEXDLL_API uint16_t wave_write(const char* path, const WAVEFORMATEX* format, const void* data, uint32_t length);

VEXDLL_API int32_t convertDSP_RAW_to_PCM(const void* raw, uint32_t rawLength, WAVEFORMATEX* format, void* pcm,
                                         uint32_t pcmCapacity, uint32_t* pcmLength);
VEXDLL_API int32_t convertDSP_RAW_to_PCM_Size(const void* raw, uint32_t rawLength, uint32_t* pcmLength);
VEXDLL_API int32_t convertPCM_Size_to_DSP_RAW(const void* raw, uint32_t rawLength, uint32_t wantedPcmLength,
                                              uint32_t* rawCovered);

VEXDLL_API uint16_t get_vex_err_string(char* text, uint16_t textLength, uint16_t code);

/* ---- wave play and record --------------------------------------------- */

VEXDLL_API uint32_t wave_Out_DOpen(HWAVEOUT* device, const WAVEFORMATEX* format);
VEXDLL_API uint32_t wave_Out_DOpen2(HWAVEOUT* device, const WAVEFORMATEX* format, WaveOutPlayState* play);
VEXDLL_API uint32_t wave_Out_Play(HWAVEOUT device, WAVEHDR* header, char* data, uint32_t start, uint32_t end);
VEXDLL_API uint32_t wave_Out_Play2(HWAVEOUT device, WaveOutPlayState* play, char* data, uint32_t start, uint32_t end);
VEXDLL_API uint32_t wave_Out_Stop(HWAVEOUT device);
VEXDLL_API uint32_t wave_Out_Pause(HWAVEOUT device);
VEXDLL_API uint32_t wave_Out_Restart(HWAVEOUT device);
VEXDLL_API uint32_t wave_Out_DClose(HWAVEOUT device, WAVEHDR* header);

VEXDLL_API uint32_t wave_In_DOpen(HWAVEIN* device, const char* path, const WAVEFORMATEX* format,
                                  WaveInRecordState* record);
VEXDLL_API uint32_t wave_In_Start(HWAVEIN device, WaveInRecordState* record, char* buffer, char* copyBuffer,
                                  uint32_t length);
VEXDLL_API uint32_t wave_In_AddBuf(HWAVEIN device, WAVEHDR* header);
VEXDLL_API uint32_t wave_In_Stop(HWAVEIN device, WaveInRecordState* record);
VEXDLL_API uint16_t wave_In_DClose(HWAVEIN device, const WAVEFORMATEX* format, WaveInRecordState* record);
VEXDLL_API uint16_t wave_In_fOpen(const WAVEFORMATEX* format, WaveInRecordState* record, const char* path);
VEXDLL_API uint16_t wave_In_fWrite(WaveInRecordState* record, uint32_t count);
VEXDLL_API uint16_t wave_In_fclose(const WAVEFORMATEX* format, WaveInRecordState* record);

/* ---- clipboard ---------------------------------------------------------- */

VEXDLL_API uint16_t ClipBoardCopy_WAVE(VexWindow owner, const WAVEFORMATEX* format, const void* data, uint32_t length);
VEXDLL_API uint16_t ClipBoardRead_WAVE(VexWindow window, WAVEFORMATEX* format, void* data, uint32_t* capacity);
VEXDLL_API uint16_t ClipBoardINFO_WAVE(VexWindow window, uint32_t* formatLength, uint32_t* dataLength);
VEXDLL_API int32_t ClipBoardTest(VexWindow window);

/* ---- windows ------------------------------------------------------------ */

VEXDLL_API int32_t MySetWindowLong(VexWindow window);
VEXDLL_API int32_t MyReSetWindowLong(VexWindow window);
VEXDLL_API intptr_t MyWindowLongProc(VexWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
VEXDLL_API uint16_t MakeRng(VexWindow window, void* unused, const BITMAP* bitmap, uint32_t a, uint32_t b, uint32_t c,
                            uint32_t d, uint32_t key);
VEXDLL_API uint16_t MakeRngPixel(VexWindow window, const BITMAP* dc, const BITMAP* bitmap, uint32_t a, uint32_t b,
                                 uint32_t c, uint32_t d, int32_t x, int32_t y);
VEXDLL_API uint16_t MakeIconRngPixel(VexWindow window, const BITMAP* dc, const BITMAP* bitmap, int32_t width,
                                     int32_t height, int32_t x, int32_t y);

/* ---- small helpers -------------------------------------------------------- */

VEXDLL_API uint16_t MemCopy(void* destination, const void* source, uint32_t length);
VEXDLL_API uint16_t MemSet(void* destination, int32_t value, uint32_t length);
VEXDLL_API uintptr_t AddressReturn(uintptr_t value);
VEXDLL_API int32_t ChangeString(char* destination, const char* source, char character, const char* replacement,
                                int32_t replacementLength, int32_t destinationSize);
VEXDLL_API int32_t Change_DString(char* destination, const char* source, const char* search, const char* replacement);
VEXDLL_API int32_t Chk_Path(const char* path);
VEXDLL_API int32_t Delete_File(VexWindow owner, const char* pathList, int32_t noUndo);
VEXDLL_API uint16_t f_write(const char* path, const void* data, uint32_t length);
VEXDLL_API uint16_t f_read(const char* path, void* buffer, uint32_t length);
VEXDLL_API uint16_t f_info(const char* path, uint32_t* length);
VEXDLL_API uint16_t f_header(const char* name, void* record, uint32_t value);

/* ---- The recorder link: parallel port and USB card bridge ---- */

/* The older recorders answer on a parallel port (mode '9': the registers
 * directly; mode 'N', the initial one: through the port driver) or have
 * their card in the USB card bridge (mode 'U'). Ports are 0x378, 0x278 and
 * 0x3BC (candidates 1-3). Delays are in microseconds. On Linux the port is
 * reached through ppdev (/dev/parportN, group lp) or, as root on x86,
 * through port instructions; MURMEX_LPT_EMULATOR=IMAGE[,options] puts an
 * emulated recorder on a port instead. */

/* Finds the recorder (0: every candidate, 1-3: that one): the port, or 0. */
VEXDLL_API int32_t init_LPT_9x(int32_t which);
VEXDLL_API int32_t init_LPT_NT(int32_t which);
/* Port mode (1): 0; _NT: 1 when the extended registers cannot be opened,
 * 2 when the port's own cannot. */
VEXDLL_API int32_t SetECP_9x(int32_t port, int32_t mode);
VEXDLL_API int32_t SetECP_NT(int32_t port, int32_t mode);
/* Calibrates the port's byte delays: the read byte delay (0 over USB). */
VEXDLL_API int32_t TestPort(int32_t port);
VEXDLL_API int32_t TestPort_9x(int32_t port);
VEXDLL_API int32_t TestPort_NT(int32_t port);
VEXDLL_API int32_t TestPort_USB(int32_t port);
/* Bytes sent or received, each followed by the byte delay. */
VEXDLL_API int32_t WBytesPort(int32_t port, const uint8_t* data, int32_t length, int32_t unused, int32_t delay);
VEXDLL_API int32_t WBytesPort_9x(int32_t port, const uint8_t* data, int32_t length, int32_t unused, int32_t delay);
VEXDLL_API int32_t WBytesPort_NT(int32_t port, const uint8_t* data, int32_t length, int32_t unused, int32_t delay);
VEXDLL_API int32_t RBytesPort(int32_t port, uint8_t* buffer, int32_t length, int32_t unused, int32_t delay);
VEXDLL_API int32_t RBytesPort_9x(int32_t port, uint8_t* buffer, int32_t length, int32_t unused, int32_t delay);
VEXDLL_API int32_t RBytesPort_NT(int32_t port, uint8_t* buffer, int32_t length, int32_t unused, int32_t delay);
/* The data register written (0); the status register. */
VEXDLL_API int32_t WPort(int32_t port, int32_t value);
VEXDLL_API int32_t RPort(int32_t port);
/* Waits about count microseconds; count. */
VEXDLL_API int32_t nsDelay(int32_t count);
/* The read byte delay, the wait between a request and its answer (ten of
 * them for an erase) and the write byte delay; 0. */
VEXDLL_API int32_t Set_Time(int32_t readDelay, int32_t commandWait, int32_t writeDelay);
/* Back in step with the recorder (0: the port in use, 1-3 a candidate): the
 * port (128 over USB), or 0. */
VEXDLL_API int32_t LPT_Clock_Correctly(int32_t index);
VEXDLL_API int32_t LPT_Clock_Correctly_9x(int32_t index);
VEXDLL_API int32_t LPT_Clock_Correctly_NT(int32_t index);
VEXDLL_API int32_t LPT_Clock_Correctly_USB(int32_t index);
/* Selects the USB card bridge through "kvcard.dll": 128 when it is ready, else 0. */
VEXDLL_API int32_t init_USB(int32_t unused);
/* Closes the bridge and unloads kvcard.dll; 0. */
VEXDLL_API int32_t close_VR_USB(void);

/* ---- The recorder's page cache and its messages ---- */

/* The cache: an image file of the recorder's 16 MB (every page at its byte
 * address) and a check file of one bit per page, set when the cached page
 * equals the recorder's. Page operations answer VEX_PAGE_SERVED or
 * VEX_PAGE_CHANGED on success (vex_page_ok) and the page's address on
 * failure; the message operations fail with one of the two success values,
 * as the library always did. Folders are 0-3, slots count from 0; bit 31
 * of the folder given to Open_VR_New_Message asks for a data message. */
enum { VEX_PAGE_SERVED = 0x7FFFFFFF, VEX_PAGE_CHANGED = 0x0FFFFFFF };

static inline int vex_page_ok(uint32_t result) { return result > 0x0FFFFFFEu; }

/* A message: its blocks in chain order, the header's sectors byte, its
 * seconds, the number of blocks listed, its type (128: a data message) and,
 * for a data message, the 256 bytes from byte 8 of its first block. */
typedef struct VrMessage {
    uint32_t blocks[1024];
    uint32_t sectors;
    uint32_t seconds;
    uint32_t count;
    uint8_t type;
    uint8_t name[256];
} VrMessage;

VEXDLL_API uint32_t ram_file_make(const char* imagePath, const char* checkPath);
VEXDLL_API uint32_t init_VR(const char* imagePath, const char* checkPath);
VEXDLL_API uint32_t close_VR(void);
VEXDLL_API uint32_t Read_Page(uint8_t* page, uint32_t address);
VEXDLL_API uint32_t Comp_Page(uint8_t* page, uint32_t address);
VEXDLL_API uint32_t Write_Page(uint32_t address);
VEXDLL_API uint32_t Erase_Block(uint32_t address);
VEXDLL_API uint32_t Get_ChkPage(uint32_t address);
VEXDLL_API uint32_t Set_ChkPage(uint32_t address, uint32_t value);
VEXDLL_API uint32_t Read_ChkPage(uint32_t block, uint32_t count);
VEXDLL_API uint32_t Write_ChkPage(uint32_t block, uint32_t count);
VEXDLL_API uint32_t ChkSumMake(const void* data, uint32_t length);
VEXDLL_API uint32_t Get_VR_Messages(uint32_t folder);
VEXDLL_API uint32_t Get_VR_USize(uint32_t unused);
VEXDLL_API uint32_t Get_VR_Message_Info(uint32_t folder, uint32_t slot);
VEXDLL_API uint32_t Open_VR_Message(uint32_t folder, uint32_t slot, VrMessage* message);
VEXDLL_API uint32_t Open_VR_New_Message(uint32_t folder, VrMessage* message, const void* data, uint32_t length);
VEXDLL_API uint32_t Delete_VR_Message(uint32_t folder, uint32_t slot, VrMessage* message);
VEXDLL_API uint32_t Get_Header(void* format);
VEXDLL_API uint32_t FILE_testUSB(const char* cardImagePath);

#ifdef __cplusplus
}

static_assert(sizeof(WAVEFORMATEX) == 18, "the format record is packed");
static_assert(sizeof(void*) != 8 || sizeof(WAVEHDR) == 48, "WAVEHDR has the device's C layout");
static_assert(sizeof(void*) != 8 || sizeof(WaveOutPlayState) == 128, "play state layout");
static_assert(sizeof(void*) != 8 || sizeof(WaveInRecordState) == 72, "record state layout");
static_assert(sizeof(void*) != 8 || sizeof(BITMAP) == 32, "bitmap record layout");
static_assert(offsetof(VrMessage, name) == 4109 && sizeof(VrMessage) == 4368, "message descriptor layout");
#endif

#endif /* MURMEX_VEXDLL_H */
