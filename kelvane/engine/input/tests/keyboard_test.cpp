// The keyboard side of lInputPC: key controls, key events, typed characters and key repeat, from
// records a fake keyboard hands out, on a fake clock.
#include "fake_platform.h"

#include "kelvane/input/linputpc.h"

#include <string>
#include <vector>

using Kelvane_lib::lInputPC;

namespace {

constexpr BYTE kEscape = 0x01, kA = 0x1E, kB = 0x30, kOne = 0x02, kBack = 0x0E, kReturn = 0x1C, kF1 = 0x3B,
               kLShift = 0x2A, kRShift = 0x36, kUp = 0xC8, kRAlt = 0xB8;

class KeyboardTest : public fake::Platform {
protected:
    void SetUp() override
    {
        // The fakes must be in place and the keyboard attached before Init, which is when devices
        // are looked for.
        Platform::SetUp();
        m_directInput.Attach(DI8DEVTYPE_KEYBOARD, "Keyboard", &m_keyboard);
        testing::internal::CaptureStdout();
        const bool mapped = m_input.Init(reinterpret_cast<HWND>(0x1234));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(mapped);
        Frame(0); // the first read acquires the keyboard
    }

    void Frame(DWORD now)
    {
        fake::g_now = now;
        m_input.Update();
    }
    void Key(BYTE scan, bool down, DWORD time = 0) { m_keyboard.Key(scan, down, time); }

    std::vector<int> Events()
    {
        int32_t n = -1;
        const int32_t* events = m_input.GetKeyEvents(&n);
        // A null pointer and a count of zero must go together, and the -1 would expose a count
        // left unwritten.
        EXPECT_EQ(events == nullptr, n == 0);
        return events ? std::vector<int>(events, events + n) : std::vector<int>();
    }
    std::vector<int> Typed()
    {
        int32_t n = -1;
        const uint8_t* chars = m_input.GetTypedChars(&n);
        EXPECT_EQ(chars == nullptr, n == 0);
        return chars ? std::vector<int>(chars, chars + n) : std::vector<int>();
    }
    float Control(int number) const { return m_input.m_controls[0][number]; }

    fake::Device m_keyboard{DI8DEVTYPE_KEYBOARD};
    lInputPC m_input;
};

using Bytes = std::vector<int>;

} // namespace

TEST_F(KeyboardTest, PressAndReleaseGiveKeyEventsAndControls)
{
    // An event is the scan code, plus 0x100 for a press: kReturn is 0x1C, so it gives 0x11C going
    // down and 0x01C coming up.
    const struct {
        BYTE scan;
        bool down;
        int event;
        float control;
    } cases[] = {
        {kEscape, true, 0x101, 1.0f}, {kEscape, false, 0x001, 0.0f}, {kReturn, true, 0x11C, 1.0f},
        {kReturn, false, 0x01C, 0.0f}, {kRAlt, true, 0x1B8, 1.0f}, {kRAlt, false, 0x0B8, 0.0f},
    };
    for (const auto& c : cases) {
        Key(c.scan, c.down);
        Frame(0);
        EXPECT_EQ(Events(), Bytes{c.event}) << int(c.scan);
        EXPECT_EQ(Control(c.scan), c.control) << int(c.scan);
    }
    Key(kA, true);
    Key(kB, true);
    Key(kA, false);
    Frame(0);
    EXPECT_EQ(Events(), (Bytes{0x11E, 0x130, 0x01E})) << "every record of a frame, in order";
    Frame(0);
    EXPECT_TRUE(Events().empty()) << "events last one frame";
    EXPECT_EQ(Control(kB), 1.0f) << "controls stay as last written";
}

TEST_F(KeyboardTest, TypedCharacters)
{
    // A key with a character types one byte. A key without one types two, a marker and its scan
    // code, and the marker is 0x80, or 0xC0 while Shift is held: kF1 gives 0x80 0x3B or 0xC0 0x3B.
    const struct {
        BYTE shift; // 0, or the Shift key held
        BYTE scan;
        Bytes typed;
    } cases[] = {
        {0, kA, {'a'}},           {kLShift, kA, {'A'}},     {kRShift, kA, {'A'}},       {0, kOne, {'1'}},
        {kLShift, kOne, {'!'}},   {0, kBack, {8}},          {0, kReturn, {13}},         {0, kEscape, {27}},
        {0, kF1, {0x80, kF1}},    {kLShift, kF1, {0xC0, kF1}}, {kRShift, kUp, {0xC0, kUp}}, {0, kUp, {0x80, kUp}},
    };
    for (const auto& c : cases) {
        if (c.shift) {
            Key(c.shift, true);
            Frame(0);
            EXPECT_EQ(Typed(), (Bytes{0xC0, c.shift})) << "Shift itself has no character";
        }
        Key(c.scan, true);
        Frame(0);
        EXPECT_EQ(Typed(), c.typed) << int(c.shift) << " " << int(c.scan);
        Key(c.scan, false);
        if (c.shift)
            Key(c.shift, false);
        Frame(0);
        EXPECT_TRUE(Typed().empty());
    }

    m_input.m_bNonCharKeys = 0;
    Key(kF1, true);
    Key(kA, true);
    Frame(0);
    EXPECT_EQ(Typed(), Bytes{'a'}) << "without the flag, keys without a character type nothing";
}

TEST_F(KeyboardTest, RepeatFirstAfter340MsThenEvery90)
{
    // The default delay of 250 and interval of 90 add up to 340, and a repeat fires only once the
    // clock has passed that point. Pressed at 1000, the key repeats at 1341, 1431, 1521, 1611 and
    // 1701, so the frame at 1700 takes two and leaves the fifth for 1701.
    Key(kA, true, 1000);
    const struct {
        DWORD now;
        size_t repeats;
    } frames[] = {
        {1000, 1}, // the press itself
        {1250, 0}, {1340, 0}, {1341, 1}, {1341, 0}, {1430, 0}, {1431, 1},
        {1700, 2}, // a late frame catches up: repeats due at 1521 and 1611
        {1701, 1}, {1702, 0},
    };
    for (const auto& f : frames) {
        Frame(f.now);
        EXPECT_EQ(Typed(), Bytes(f.repeats, 'a')) << f.now;
    }
    Key(kA, false, 1705);
    Frame(1705);
    Frame(3000);
    EXPECT_TRUE(Typed().empty()) << "the release stops the repeat";
}

TEST_F(KeyboardTest, ReleaseOfAnyKeyStopsTheRepeat)
{
    Key(kA, true, 0);
    Key(kB, false, 10); // a key that was not down
    Frame(10);
    Frame(1000);
    EXPECT_TRUE(Typed().empty());
    EXPECT_EQ(Control(kA), 1.0f) << "A is still held";

    // Presses A anew to arm a repeat that the interval of 0 can then cancel; the earlier one had
    // already ended with the release of B.
    Key(kA, false, 1000);
    Key(kA, true, 1000);
    Frame(1000);
    m_input.m_uRepeatInterval = 0;
    Frame(5000);
    EXPECT_TRUE(Typed().empty()) << "interval 0 turns repeat off";
}

TEST_F(KeyboardTest, RepeatOfAKeyWithoutCharacterKeepsItsShift)
{
    Key(kLShift, true, 0);
    // The later press takes over the repeat from Shift, so F1 alone comes back at 341, still with
    // the shifted marker.
    Key(kF1, true, 0);
    Frame(0);
    EXPECT_EQ(Typed(), (Bytes{0xC0, kLShift, 0xC0, kF1}));
    Frame(341);
    EXPECT_EQ(Typed(), (Bytes{0xC0, kF1}));
}

TEST_F(KeyboardTest, TypedCharactersStopAt256)
{
    Key(kA, true, 0);
    Frame(0);
    // The clock reads 27340. Repeats fall at 341, 431 and so on up to 27251, which makes 300; 256
    // fit and 44 wait. The second frame has the same clock, so none is added.
    Frame(0 + 340 + 90 * 300); // 300 repeats are due
    EXPECT_EQ(Typed().size(), 256u);
    Frame(0 + 340 + 90 * 300);
    EXPECT_EQ(Typed().size(), 44u) << "the rest comes with the next frame";
}

TEST_F(KeyboardTest, AFullBufferLosesNoRelease)
{
    Key(kA, true);
    // 149 pairs plus the press and release of A make 300 records, more than the 256 of the device
    // buffer, and the release of A comes last. One Update has to handle them all, even after the
    // event list is full.
    for (int i = 0; i < 149; ++i) {
        Key(kB, true);
        Key(kB, false);
    }
    Key(kA, false); // record 300
    Frame(0);
    EXPECT_EQ(Control(kA), 0.0f) << "A was released";
    EXPECT_EQ(Control(kB), 0.0f);
    EXPECT_EQ(Events().size(), 256u) << "the events of one frame stop at 256";
    EXPECT_TRUE(m_keyboard.records.empty()) << "every record was read";
}

TEST_F(KeyboardTest, AnOverflowSetsTheKeysFromTheDeviceState)
{
    Key(kA, true, 0);
    Key(kLShift, true, 0);
    Frame(0);
    // The releases were lost in the overflow; the device's state has them.
    m_keyboard.keys[kA] = m_keyboard.keys[kLShift] = 0;
    m_keyboard.overflow = true;
    // B is still typed shifted, because its record is handled before the device state replaces the
    // keys and lifts Shift.
    Key(kB, true, 10);
    Frame(10);
    EXPECT_EQ(Control(kA), 0.0f);
    EXPECT_EQ(Control(kB), 1.0f);
    EXPECT_EQ(Typed(), Bytes{'B'}) << "the records that came are used; the lost ones came after them";
    Key(kB, false, 20);
    Key(kOne, true, 20);
    Frame(20);
    EXPECT_EQ(Typed(), Bytes{'1'}) << "Shift is up again";
    // The 1 was pressed at 20, so its repeats fall at 361, 451 and on to 991, eight in all.
    Frame(1000);
    EXPECT_EQ(Typed().size(), 8u);
}

TEST_F(KeyboardTest, BackgroundKeepsKeysAndTypesNothing)
{
    Key(kA, true, 0);
    Frame(0);
    EXPECT_EQ(Typed(), Bytes{'a'});
    m_keyboard.LoseFocus();
    const int acquires = m_keyboard.acquires;
    // A repeat was due at 341, so a keyboard in the foreground would have typed by now.
    Frame(1000);
    EXPECT_GT(m_keyboard.acquires, acquires) << "the keyboard is asked again";
    EXPECT_TRUE(Typed().empty()) << "no character is reported twice, and no repeat";
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Control(kA), 1.0f) << "keys keep their last state";

    // Changes the state without a record, so only a fresh read of the device state after Acquire
    // can reveal the release.
    m_keyboard.keys[kA] = 0; // released in the background
    m_keyboard.focus = true;
    Frame(2000);
    EXPECT_EQ(Control(kA), 0.0f) << "back in the foreground the keys follow the device again";
    Frame(3000);
    EXPECT_TRUE(Typed().empty()) << "the repeat of the released key ended";
}

TEST_F(KeyboardTest, BuffersAndCharacterTable)
{
    Key(kA, true);
    Frame(0);
    // The press has filled both lists by now, so the empty results below come from this call.
    m_input.ClearBuffers();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Typed().empty());
    EXPECT_EQ(m_input.ScanCodeToAscii(kA, false), 'a');
    EXPECT_EQ(m_input.ScanCodeToAscii(kA, true), 'A');
    EXPECT_EQ(m_input.ScanCodeToAscii(kBack, false), 8);
    EXPECT_EQ(m_input.ScanCodeToAscii(kF1, true), 0);
    EXPECT_EQ(m_input.ScanCodeToAscii(0x2B, true), '|');
}

TEST_F(KeyboardTest, ScanCodesOutsideTheTable)
{
    // Queued directly because Key takes a BYTE. An event keeps the low byte of the code plus
    // 0x100: 1000 is 0x3E8 and becomes 0x1E8, while 300 is 0x12C and comes out unchanged.
    m_keyboard.records.push_back({300, 0x80, 0, 1, 0});
    m_keyboard.records.push_back({1000, 0x80, 0, 2, 0});
    testing::internal::CaptureStdout();
    Frame(0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error in input system: scan = 300, shiftState = 0\n"), std::string::npos) << log;
    EXPECT_EQ(Control(300), 1.0f) << "a control below 574 is still written";
    EXPECT_EQ(Events(), (Bytes{0x12C, 0x1E8}));
    EXPECT_TRUE(Typed().empty()) << "no character, and no two-byte entry with a cut scan code";
}
