/*
 * Drives the demo settings window and small one-off views with simulated clicks, drags, hovers,
 * keys and scroll-wheel events, then checks the bound model properties and callback logs. Each
 * test hosts a view through the fixture and finds nodes by text, role, id or anchor. It then
 * either sends events through the Host or uses the node's inspection actions (toggle, setValue,
 * type, pick), which the tests expect to behave like the real events. The tests call settle()
 * between a model change and any fresh query of the node tree. They call advance() where a tap
 * waits to see whether a second one follows.
 */
#include "DemoSettings.h"
#include "UiFixture.h"

#include "ui/TextEngine.h"

using namespace irvo;
using namespace irvo::ui;
using test::DemoModel;
using test::DemoTheme;

namespace {

// Hosts the demo window in 760 by 700, bound to one DemoModel. model is declared before window, so
// it is constructed before the window's initializer uses it; swapping the two fields would hand
// demoWindow an unconstructed model.
class InputTest : public test::UiFixture {
protected:
    InputTest()
        : window(host(test::demoWindow(model), {760, 700}))
    {
    }
    // Matches on both title and role, so a row is found only if roleFor gives its role correctly.
    NodeRef control(const std::string& title)
    {
        return window->find(Query::text(title) && Query::role(roleFor(title)));
    }
    // Any title not listed here is taken to be a toggle, so a new slider, picker or text-field row
    // must be added here or control() will not match it.
    static Role roleFor(const std::string& title)
    {
        if (title == "Ses düzeyi" || title == "Denge")
            return Role::slider;
        if (title == "Tema" || title == "Kalite")
            return Role::picker;
        if (title == "Aygıt adı")
            return Role::textField;
        return Role::toggle;
    }
    // Returns the first role-less node under the control whose typeName equals name, or a default
    // NodeRef, which the tests reject with ASSERT_TRUE.
    NodeRef widget(const NodeRef& control, const std::string& name)
    {
        for (auto& n : control.findAll(Query::role(Role::none)))
            if (n.typeName() == name)
                return n;
        return {};
    }

    DemoModel model;
    std::unique_ptr<Host> window;
};

} // namespace

TEST_F(InputTest, ClickingASwitchFlipsTheModel)
{
    auto toggle = control("Geri bildirim sesi çal");
    ASSERT_TRUE(toggle);
    auto sw = widget(toggle, "switch");
    ASSERT_TRUE(sw);
    // The switch is 38 by 22 and its right edge lines up with the row's right edge to within half
    // a point.
    EXPECT_EQ(sw.frame().size(), (Size {38, 22}));
    // The switch sits at the trailing edge of its row.
    EXPECT_NEAR(sw.frame().maxX(), toggle.frame().maxX(), 0.5);

    window->click(sw.frame().center());
    // The model changes at once on the click; the node's isOn state is read only after settle().
    EXPECT_TRUE(model.playFeedback.peek());
    settle();
    EXPECT_TRUE(control("Geri bildirim sesi çal").isOn());

    // A click on the row's label does nothing for a switch.
    window->click(control("Geri bildirim sesi çal").find(Query::role(Role::text)).frame().center());
    // Still true: the label click did not flip it back.
    EXPECT_TRUE(model.playFeedback.peek());

    // The inspection action does what the click does.
    control("Geri bildirim sesi çal").toggle();
    // toggle() flips it again, from true to false.
    EXPECT_FALSE(model.playFeedback.peek());
}

TEST_F(InputTest, DraggingASliderSetsTheModel)
{
    auto slider = widget(control("Ses düzeyi"), "slider");
    ASSERT_TRUE(slider);
    // The knob is 18 wide, so the track runs from r.x + 9 to r.maxX() - 9 and is r.width - 18
    // long. A drag may start anywhere on the slider, here 60 points in.
    Rect r = slider.frame();
    // Knob 18 wide: the value runs from 9 to width - 9.
    window->drag({r.x + 60, r.midY()}, {r.x + 9, r.midY()});
    EXPECT_DOUBLE_EQ(model.volume.peek(), 0.0);
    // Ending a quarter of the way along the track, at r.x + 9 + (r.width - 18) * 0.25, gives 0.25.
    window->drag({r.x + 9, r.midY()}, {r.x + 9 + (r.width - 18) * 0.25, r.midY()});
    EXPECT_NEAR(model.volume.peek(), 0.25, 1e-9);
    // Past the end clamps to the maximum.
    window->drag({r.midX(), r.midY()}, {r.maxX() + 80, r.midY()});
    EXPECT_DOUBLE_EQ(model.volume.peek(), 1.0);
    control("Denge").setValue(0.3);
    EXPECT_DOUBLE_EQ(model.balance.peek(), 0.3);
    // Accessibility steps by a tenth of the range when there is no step.
    control("Denge").adjust(AdjustDirection::increment);
    EXPECT_NEAR(model.balance.peek(), 0.4, 1e-9);
}

TEST_F(InputTest, DoubleTapIsRecognisedTogetherWithADrag)
{
    std::vector<std::string> log;
    // The 120 by 30 view is centred in 200 by 100, so its origin is (40, 35). A click at x 100 is
    // local x 60. With minimumDistance 0, each click of the double click reports a drag and its
    // end. The double-tap action fires only after both.
    auto h = host(
        View(Color::gray())
            .frame(120, 30)
            .gesture(DragGesture {
                .minimumDistance = 0,
                .onChanged = [&](const DragValue& v) { log.push_back("drag " + std::to_string(int(v.location.x))); },
                .onEnded = [&](const DragValue&) { log.push_back("end"); }})
            .onTapGesture([&] { log.push_back("double"); }, 2),
        {200, 100});
    h->doubleClick({100, 50});
    EXPECT_EQ(log, (std::vector<std::string> {"drag 60", "end", "drag 60", "end", "double"}));
}

TEST_F(InputTest, ContinuousHoverReportsLocalLocations)
{
    std::vector<HoverPhase> phases;
    // The 100 by 40 view is centred at origin (50, 30). (60, 40) is inside and active. (70, 45) is
    // local (20, 15). (5, 5) is outside, so the third phase is inactive.
    auto h = host(
        View(Color::gray()).frame(100, 40).onContinuousHover([&](HoverPhase p) { phases.push_back(p); }), {200, 100});
    h->hover({60, 40});
    h->hover({70, 45});
    h->hover({5, 5});
    ASSERT_EQ(phases.size(), 3u);
    EXPECT_TRUE(phases[0].active);
    EXPECT_EQ(phases[1].location, (Point {20, 15}));
    EXPECT_FALSE(phases[2].active);
}

TEST_F(InputTest, SliderStepsAndEditingCallbacks)
{
    base::Property<double> value {10};
    std::vector<bool> editing;
    // The range is 0 to 20 in steps of 5. A frame width of 218 leaves a track 200 long once the
    // 18-wide knob is taken off.
    auto h = host(
        Slider(
            bind(value),
            {.minimum = 0, .maximum = 20, .step = 5, .onEditingChanged = [&](bool e) { editing.push_back(e); }})
            .frame({.width = 218}),
        {300, 100});
    auto slider = h->find(Query::role(Role::slider));
    Rect r = slider.frame();
    // 0.37 of the track is 7.4. That lies nearer 5 than 10, so the value snaps to 5. The editing
    // callback reports true when the drag starts and false when it ends.
    h->drag({r.x + 9, r.midY()}, {r.x + 9 + 200 * 0.37, r.midY()});
    EXPECT_DOUBLE_EQ(value.peek(), 5); // 7.4 snaps to 5
    EXPECT_EQ(editing, (std::vector<bool> {true, false}));
}

TEST_F(InputTest, TextFieldTypesSubmitsAndCancels)
{
    base::Property<std::string> text {""};
    std::vector<std::string> log;
    auto h = host(
        TextField("Ara", bind(text)).onSubmit([&] { log.push_back("submit " + text.peek()); }).onExitCommand([&] {
            text.set("");
            log.push_back("cancel");
        }),
        {300, 100});
    auto field = h->find(Query::role(Role::textField));
    ASSERT_TRUE(field);
    h->click(field.frame().center());
    EXPECT_TRUE(field.isFocused());
    h->insertText("kulak");
    settle();
    h->insertText("lık");
    settle();
    EXPECT_EQ(text.peek(), "kulaklık");
    // Backspace removes the character before the caret, which sits at the end: "kulaklık" becomes
    // "kulaklı".
    h->pressKey("Backspace");
    settle();
    EXPECT_EQ(text.peek(), "kulaklı");
    // Left puts the caret before the final "ı", so the inserted "x" lands between "l" and "ı".
    h->pressKey("Left");
    settle();
    h->insertText("x");
    settle();
    EXPECT_EQ(text.peek(), "kulaklxı");
    // pressKey returns true when something handles the key. Return runs onSubmit with the current
    // text.
    EXPECT_TRUE(h->pressKey("Return"));
    EXPECT_EQ(log, (std::vector<std::string> {"submit kulaklxı"}));
    // Escape runs the exit command, which clears the bound text and logs "cancel".
    EXPECT_TRUE(h->pressKey("Escape"));
    EXPECT_EQ(text.peek(), "");
    EXPECT_EQ(log.back(), "cancel");

    // The inspection helpers go the same way.
    field.type("hoparlör");
    settle();
    field.submit();
    EXPECT_EQ(log.back(), "submit hoparlör");
    field.escape();
    EXPECT_EQ(log.back(), "cancel");

    // A click places the caret where it lands.
    text.set("abcdef");
    settle();
    Rect f = h->find(Query::role(Role::textField)).frame();
    // The test takes the text to start 6 points in from the field's left edge. Adding the width of
    // "abc" plus half a point puts the caret just after "c", so "-" goes between "c" and "d".
    h->click({f.x + 6 + measureLine("abc", Font::body()).width + 0.5, f.midY()});
    settle();
    h->insertText("-");
    settle();
    EXPECT_EQ(text.peek(), "abc-def");
}

TEST_F(InputTest, FocusBindingFollowsAndDrivesFocus)
{
    base::Property<std::string> a {""}, b {""};
    base::Property<bool> focusB {false};
    auto h = host(
        VStack({TextField("A", bind(a)).id(1), TextField("B", bind(b)).focused(bind(focusB)).id(2)}), {300, 200});
    // Setting the binding to true moves focus to field B, so typed text goes into b.
    focusB.set(true);
    settle();
    EXPECT_TRUE(h->find(Query::id(2)).isFocused());
    h->insertText("x");
    settle();
    EXPECT_EQ(b.peek(), "x");
    h->click(h->find(Query::id(1)).frame().center());
    // Clicking field A writes false back into focusB straight away, without a settle().
    EXPECT_FALSE(focusB.peek());
    EXPECT_TRUE(h->find(Query::id(1)).isFocused());
}

TEST_F(InputTest, MenuPickerOpensAChoiceMenu)
{
    auto picker = control("Tema");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker.choices(), (std::vector<std::string> {"Sistem", "Açık", "Koyu"}));
    auto value = picker.find(Query::text("Sistem"));
    // Clicking the shown value opens a menu whose titles are the picker's choices.
    window->click(value.frame().center());
    ASSERT_TRUE(window->isMenuOpen());
    EXPECT_EQ(window->menuTitles(), (std::vector<std::string> {"Sistem", "Açık", "Koyu"}));
    // Choosing an item sets the model and closes the menu. The row shows the new title only after
    // settle().
    EXPECT_TRUE(window->chooseMenuItem("Koyu"));
    EXPECT_EQ(model.theme.peek(), DemoTheme::dark);
    EXPECT_FALSE(window->isMenuOpen());
    settle();
    EXPECT_TRUE(control("Tema").find(Query::text("Koyu")));
    control("Tema").pickTitle("Açık");
    EXPECT_EQ(model.theme.peek(), DemoTheme::light);
    control("Tema").pick(Tag(DemoTheme::system));
    EXPECT_EQ(model.theme.peek(), DemoTheme::system);
}

TEST_F(InputTest, SegmentedPickerSelectsTheClickedSegment)
{
    auto seg = widget(control("Kalite"), "segmented");
    ASSERT_TRUE(seg);
    Rect r = seg.frame();
    // With three equal segments, five sixths of the width is the centre of the third segment,
    // index 2. A point 3 points in falls in the first segment, index 0.
    window->click({r.x + r.width * 5 / 6, r.midY()});
    EXPECT_EQ(model.quality.peek(), 2);
    window->click({r.x + 3, r.midY()});
    EXPECT_EQ(model.quality.peek(), 0);
}

TEST_F(InputTest, SidebarListSelectsRows)
{
    auto row = window->find(Query::text("Ekran"));
    ASSERT_TRUE(row);
    window->click(row.frame().center());
    EXPECT_EQ(model.page.peek(), test::DemoPage::display);
    settle();
    // The selected row is drawn on the accent colour, with white text.
    EXPECT_EQ(window->find(Query::text("Ekran")).foregroundColor(), Color::white());
    EXPECT_NE(window->find(Query::text("Genel") && Query::role(Role::text)).foregroundColor(), Color::white());
}

TEST_F(InputTest, ButtonsPressShortcutsAndDisabling)
{
    int saved = 0, cancelled = 0, never = 0;
    base::Property<bool> pressedSeen {false};
    auto h = host(
        HStack({
            Button("Vazgeç", [&] { ++cancelled; }).keyboardShortcut(KeyboardShortcut::cancelAction),
            Button("Kaydet", [&] { ++saved; })
                .keyboardShortcut(KeyboardShortcut::defaultAction)
                .buttonStyle(ButtonStyle::borderedProminent),
            Button("Sil", ButtonRole::destructive, [&] { ++never; }).disabled(true),
        }),
        {400, 100});
    auto save = h->find(Query::text("Kaydet") && Query::role(Role::button));
    Rect r = save.frame();
    // The bordered buttons here are 22 points high.
    EXPECT_EQ(r.height, 22);
    // Pressing inside and then releasing 40 points past the right edge cancels the press, so saved
    // stays 0.
    h->pointerDown(r.center());
    settle();
    h->pointerMoved({r.maxX() + 40, r.midY()}); // dragged off: released outside, no action
    h->pointerUp({r.maxX() + 40, r.midY()});
    EXPECT_EQ(saved, 0);
    h->click(r.center());
    EXPECT_EQ(saved, 1);
    // Return fires the defaultAction button and Escape fires the cancelAction button; each returns
    // true as handled.
    EXPECT_TRUE(h->pressKey("Return"));
    EXPECT_TRUE(h->pressKey("Escape"));
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(cancelled, 1);
    auto del = h->find(Query::text("Sil") && Query::role(Role::button));
    EXPECT_TRUE(del.isDisabled());
    // Neither a click nor the inspection tap() runs a disabled button's action.
    h->click(del.frame().center());
    del.tap();
    EXPECT_EQ(never, 0);
}

TEST_F(InputTest, TapsDoubleTapsHoverAndDragInLocalCoordinates)
{
    std::vector<std::string> log;
    DragValue last;
    // The 100 by 60 view is centred in 300 by 200 at origin (100, 70). Tap locations, hover and
    // drag values are all given in these local coordinates.
    auto h = host(
        View(Color::teal())
            .frame(100, 60)
            .onTapGesture(
                [&](Point p) { log.push_back("tap " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y))); })
            .onTapGesture([&] { log.push_back("double"); }, 2)
            .onHover([&](bool in) { log.push_back(in ? "in" : "out"); })
            .gesture(DragGesture {
                .minimumDistance = 5,
                .onChanged = [&](const DragValue& v) { last = v; },
                .onEnded = [&](const DragValue&) { log.push_back("dragged"); }})
            .id(1),
        {300, 200});
    Rect r = h->find(Query::id(1)).frame();
    EXPECT_EQ(r, (Rect {100, 70, 100, 60}));
    h->click({110, 80});
    // A single tap is reported only once 0.31 seconds have passed, so the double-tap window is
    // shorter than that: (110, 80) comes out as local (10, 10).
    EXPECT_TRUE(log.empty()) << "a single tap waits to see whether a second follows";
    advance(0.31);
    EXPECT_EQ(log, (std::vector<std::string> {"tap 10,10"}));
    h->doubleClick({150, 100});
    advance(0.31);
    EXPECT_EQ(log.back(), "double");
    log.clear();
    h->hover({120, 90});
    h->hover({20, 20});
    EXPECT_EQ(log, (std::vector<std::string> {"in", "out"}));
    log.clear();
    // This 30 by 20 move passes minimumDistance 5, so it is a drag. It starts at local (10, 10)
    // and ends at (40, 30), a translation of (30, 20). No tap is logged, even after a further
    // second.
    h->drag({110, 80}, {140, 100});
    EXPECT_EQ(log, (std::vector<std::string> {"dragged"}));
    EXPECT_EQ(last.startLocation, (Point {10, 10}));
    EXPECT_EQ(last.location, (Point {40, 30}));
    EXPECT_EQ(last.translation, (Point {30, 20}));
    advance(1);
    EXPECT_EQ(log.size(), 1u) << "a drag is not a tap";
}

TEST_F(InputTest, HitTestingRespectsContentShapeAndAllowsHitTesting)
{
    int rowTaps = 0, overlayTaps = 0;
    auto h = host(
        VStack({
            HStack({Text("Satır"), Spacer()}).frame({.width = 200}).onTapGesture([&] { ++rowTaps; }).id(1),
            HStack({Text("Tüm satır"), Spacer()})
                .frame({.width = 200})
                .contentShape(Rectangle())
                .onTapGesture([&] { ++rowTaps; })
                .id(2),
            View(Color::red())
                .frame(50, 20)
                .onTapGesture([&] { ++overlayTaps; })
                .overlay(View(Color::blue()).allowsHitTesting(false))
                .id(3),
        }),
        {300, 200});
    // The Spacer part of row 1 has nothing drawn, so a click 5 points from its right edge misses
    // the tap handler.
    h->click({h->find(Query::id(1)).frame().maxX() - 5, h->find(Query::id(1)).frame().midY()});
    EXPECT_EQ(rowTaps, 0) << "the empty part of a row is not hit";
    // With contentShape(Rectangle()), row 2's whole frame is hit, spacer included.
    h->click({h->find(Query::id(2)).frame().maxX() - 5, h->find(Query::id(2)).frame().midY()});
    EXPECT_EQ(rowTaps, 1);
    // The blue overlay has allowsHitTesting(false), so the click passes through it to the red
    // view's tap handler.
    h->click(h->find(Query::id(3)).frame().center());
    EXPECT_EQ(overlayTaps, 1);
}

TEST_F(InputTest, MenusAndContextMenus)
{
    std::vector<std::string> log;
    base::Property<bool> pinned {false};
    auto h = host(
        VStack({
            MenuButton(
                "Eylemler",
                {Button("Kopyala", [&] { log.push_back("copy"); }), Divider(), Toggle("Sabitle", bind(pinned))}),
            Text("Öğe").contextMenu({Button("Sil", [&] { log.push_back("delete"); })}).id(1),
        }),
        {300, 200});
    auto menu = h->find(Query::role(Role::menu));
    h->click(menu.frame().center());
    ASSERT_TRUE(h->isMenuOpen());
    // The Divider adds no title, so the menu lists only two items.
    EXPECT_EQ(h->menuTitles(), (std::vector<std::string> {"Kopyala", "Sabitle"}));
    // Down highlights the first item, and Return chooses it.
    h->pressKey("Down");
    h->pressKey("Return");
    EXPECT_EQ(log, (std::vector<std::string> {"copy"}));
    h->click(menu.frame().center());
    h->chooseMenuItem("Sabitle");
    EXPECT_TRUE(pinned.peek());
    // Passing true as the second argument to pointerDown opens the text's context menu rather than
    // a tap.
    h->pointerDown(h->find(Query::id(1)).frame().center(), true);
    EXPECT_EQ(h->menuTitles(), (std::vector<std::string> {"Sil"}));
    h->pressKey("Escape");
    EXPECT_FALSE(h->isMenuOpen());
}

TEST_F(InputTest, ScrollWheelMovesTheForm)
{
    // Shrinking the window to 400 high gives the form room to scroll.
    window->setSize({760, 400});
    auto first = window->find(Query::anchor("launch"));
    double y0 = first.frame().y;
    // Scrolling by 120 moves the anchored row up by exactly 120. A far larger scroll back clamps
    // at the starting offset, so it returns to y0.
    window->scrollWheel({500, 300}, 0, 120);
    EXPECT_DOUBLE_EQ(window->find(Query::anchor("launch")).frame().y, y0 - 120);
    window->scrollWheel({500, 300}, 0, -10000);
    EXPECT_DOUBLE_EQ(window->find(Query::anchor("launch")).frame().y, y0);
}
