/*
 * Checks how hosted component trees respond to state changes: which bodies rerun when bound
 * properties change, how State survives rebuilds by identity, and how environment lookup,
 * lifecycle handlers, tasks, notifications, ForEach keys and timelines behave. Components hold
 * pointers to properties, counters and logs owned by each test, and their bodies record runs into
 * them. A test changes a property or taps a button, then settle() or advance() runs the loop so
 * queued rebuilds, timers and tasks complete before the assertions.
 */
#include "UiFixture.h"

#include "base/NotificationCenter.h"
#include "base/Task.h"

#include <map>

using namespace irvo;
using namespace irvo::ui;

namespace {

class StateTest : public test::UiFixture { };

using Counts = std::map<std::string, int>;

// Its body counts its runs under its name and shows name=value. Defaulted equality compares the
// name and both pointers, so when a rebuilt parent produces an equal row, that row keeps its
// content without running its body.
struct ValueRow : Component {
    ValueRow(std::string n, base::Property<int>& v, Counts& c)
        : name(std::move(n))
        , value(&v)
        , counts(&c)
    {
    }
    std::string name;
    base::Property<int>* value;
    Counts* counts;
    bool operator==(const ValueRow&) const = default;

    View body(Context&) const override
    {
        // Counts under the row's name, for example counts["a"]. Tests read these counts to see
        // which bodies ran.
        ++(*counts)[name];
        return Text(name + "=" + std::to_string(value->get())).id(name);
    }
};

// Has no equality operator. Its body reads only title, while each row reads its own property, so a
// change to a or b reaches only that row.
struct TwoRows : Component {
    TwoRows(base::Property<int>& a, base::Property<int>& b, base::Property<int>& title, Counts& c)
        : a(&a)
        , b(&b)
        , title(&title)
        , counts(&c)
    {
    }
    base::Property<int>* a;
    base::Property<int>* b;
    base::Property<int>* title;
    Counts* counts;

    View body(Context&) const override
    {
        ++(*counts)["page"];
        return VStack(
            {Text("Başlık " + std::to_string(title->get())), ValueRow("a", *a, *counts), ValueRow("b", *b, *counts)});
    }
};

} // namespace

TEST_F(StateTest, ModelChangeRebuildsOnlyTheReaderOnTheNextTurn)
{
    base::Property<int> a {1}, b {2}, title {0};
    Counts counts;
    auto h = host(View(TwoRows(a, b, title, counts)));
    // The first build runs each body once.
    EXPECT_EQ(counts, (Counts {{"page", 1}, {"a", 1}, {"b", 1}}));

    a.set(5);
    a.set(6); // coalesced with the first change
    EXPECT_EQ(counts["a"], 1) << "rebuilds wait for the next loop turn";
    EXPECT_TRUE(h->find(Query::text("a=1")));
    // settle runs the pending loop turn. Only row a reruns, and it shows the last value set, 6.
    settle();
    EXPECT_EQ(counts, (Counts {{"page", 1}, {"a", 2}, {"b", 1}}));
    EXPECT_TRUE(h->find(Query::text("a=6")));

    // Setting an equal value notifies nobody.
    a.set(6);
    settle();
    EXPECT_EQ(counts["a"], 2);

    // The page rebuilds; the rows compare equal to their previous values and keep
    // their content without running their bodies.
    title.set(1);
    settle();
    EXPECT_EQ(counts, (Counts {{"page", 2}, {"a", 2}, {"b", 1}}));
    EXPECT_TRUE(h->find(Query::text("Başlık 1")));
    EXPECT_TRUE(h->find(Query::text("b=2")));
}

namespace {

struct Expander : Component {
    explicit Expander(std::string t)
        : title(std::move(t))
    {
    }
    std::string title;
    // State is stored with the view's identity rather than in this value. Fresh Expander values
    // made on each parent rebuild therefore find the same open and taps.
    State<bool> open {false};
    State<int> taps {0};

    View body(Context&) const override
    {
        // Copies of the State handles are captured so the button action can change the stored
        // values after this body has returned.
        auto o = open;
        auto t = taps;
        return VStack({
            Button(
                title,
                [o, t] {
                    o.set(!o.get());
                    t.set(t.get() + 1);
                }),
            open.get() ? Text("İçerik " + std::to_string(taps.get())) : EmptyView(),
        });
    }
};

// Reads other in its body, so changing other rebuilds the holder with a new Expander value. The
// Expander's id is taken from key.
struct ExpanderHolder : Component {
    ExpanderHolder(base::Property<int>& k, base::Property<int>& o)
        : key(&k)
        , other(&o)
    {
    }
    base::Property<int>* key;
    base::Property<int>* other;
    View body(Context&) const override
    {
        return VStack({Text("Sürüm " + std::to_string(other->get())), View(Expander("Aç")).id(key->get())});
    }
};

} // namespace

TEST_F(StateTest, StateLivesWithIdentityAndANewIdDiscardsIt)
{
    base::Property<int> key {0}, other {0};
    auto h = host(View(ExpanderHolder(key, other)));
    // One tap opens the Expander and makes taps 1.
    h->find(Query::text("Aç") && Query::role(Role::button)).tap();
    settle();
    ASSERT_TRUE(h->find(Query::text("İçerik 1"))) << h->root().dump();

    // The parent rebuilds with a new Expander value: the state stays.
    other.set(1);
    settle();
    EXPECT_TRUE(h->find(Query::text("Sürüm 1")));
    EXPECT_TRUE(h->find(Query::text("İçerik 1")));
    // Two more taps close and then reopen it, making taps 3.
    h->find(Query::text("Aç")).tap();
    h->find(Query::text("Aç")).tap();
    settle();
    EXPECT_TRUE(h->find(Query::text("İçerik 3")));

    // A new id is a new view: its state starts over.
    key.set(1);
    settle();
    // The view under the new id starts closed with taps at 0, so no content row is shown.
    EXPECT_FALSE(h->find(Query::textContaining("İçerik")));
    h->find(Query::text("Aç")).tap();
    settle();
    EXPECT_TRUE(h->find(Query::text("İçerik 1")));
}

TEST_F(StateTest, StructuralPositionIsIdentity)
{
    base::Property<bool> swap {false};
    struct Page : Component {
        base::Property<bool>* swap;
        explicit Page(base::Property<bool>& s)
            : swap(&s)
        {
        }
        View body(Context&) const override
        {
            // The same component type in another slot is another view.
            if (swap->get())
                return VStack({EmptyView(), View(Expander("Aç"))});
            return VStack({View(Expander("Aç")), EmptyView()});
        }
    };
    auto h = host(View(Page(swap)));
    h->find(Query::text("Aç")).tap();
    settle();
    ASSERT_TRUE(h->find(Query::text("İçerik 1")));
    swap.set(true);
    settle();
    // The Expander now in the second slot is a new view, starting closed, so the open content is
    // gone.
    EXPECT_FALSE(h->find(Query::textContaining("İçerik")));
}

namespace {

struct Palette {
    base::Property<std::string> name {"Gece"};
};
// A key with default value 3, which applies wherever no ancestor sets it.
inline const EnvironmentKey<int> levelKey {3};

struct EnvReader : Component {
    View body(Context& cx) const override
    {
        // Looks up the Palette object by its type in the environment.
        auto& p = cx.env<Palette>();
        return Text(
            p.name.get() + " " + std::to_string(cx.env(levelKey))
            + (cx.colorScheme() == ColorScheme::dark ? " koyu" : " açık"));
    }
};

} // namespace

TEST_F(StateTest, EnvironmentObjectsByTypeAndValuesByKey)
{
    Palette palette;
    auto h = host(
        VStack({View(EnvReader()).id(1), View(EnvReader()).environment(levelKey, 7).id(2)}).environmentObject(palette));
    // No override here, so the key gives its default of 3 and the scheme is light.
    EXPECT_EQ(h->find(Query::id(1)).find(Query::role(Role::text)).text(), "Gece 3 açık");
    EXPECT_EQ(h->find(Query::id(2)).find(Query::role(Role::text)).text(), "Gece 7 açık");
    // The body reads palette.name, so setting it rebuilds the readers once settled.
    palette.name.set("Gündüz");
    settle();
    EXPECT_EQ(h->find(Query::id(1)).find(Query::role(Role::text)).text(), "Gündüz 3 açık");
    // The colour scheme change shows in the text without a settle.
    h->setColorScheme(ColorScheme::dark);
    EXPECT_EQ(h->find(Query::id(2)).find(Query::role(Role::text)).text(), "Gündüz 7 koyu");
}

TEST_F(StateTest, AppearDisappearAndChangeHandlers)
{
    base::Property<bool> shown {true};
    base::Property<int> value {1};
    std::vector<std::string> log;
    struct Page : Component {
        base::Property<bool>* shown;
        base::Property<int>* value;
        std::vector<std::string>* log;
        Page(base::Property<bool>& s, base::Property<int>& v, std::vector<std::string>& l)
            : shown(&s)
            , value(&v)
            , log(&l)
        {
        }
        View body(Context&) const override
        {
            auto* l = log;
            // The detail text exists only while shown is true. Its handlers log when it enters and
            // when it leaves the tree.
            View detail = shown->get() ? Text("Ayrıntı").onAppear([l] { l->push_back("appear"); }).onDisappear([l] {
                l->push_back("disappear");
            })
                                       : EmptyView();
            return VStack(
                {detail, Text(std::to_string(value->get())).onChange(value->get(), [l](const int& o, const int& n) {
                     l->push_back("change " + std::to_string(o) + "->" + std::to_string(n));
                 })});
        }
    };
    auto h = host(View(Page(shown, value, log)));
    EXPECT_EQ(log, (std::vector<std::string> {"appear"})) << "onChange does not run on the first display";
    value.set(2);
    settle();
    shown.set(false);
    settle();
    EXPECT_EQ(log, (std::vector<std::string> {"appear", "change 1->2", "disappear"}));
    shown.set(true);
    settle();
    // Hiding the host fires disappear and showing it again fires appear, with no settle in
    // between.
    h->setVisible(false);
    EXPECT_EQ(log.back(), "disappear");
    h->setVisible(true);
    EXPECT_EQ(log.back(), "appear");
}

TEST_F(StateTest, TaskRestartsWhenItsIdChangesAndStopsOnDisappear)
{
    base::Property<int> id {1};
    base::Property<bool> shown {true};
    std::vector<std::string> log;
    struct Page : Component {
        base::Property<int>* id;
        base::Property<bool>* shown;
        std::vector<std::string>* log;
        Page(base::Property<int>& i, base::Property<bool>& s, std::vector<std::string>& l)
            : id(&i)
            , shown(&s)
            , log(&l)
        {
        }
        View body(Context&) const override
        {
            if (!shown->get())
                return EmptyView();
            int current = id->get();
            auto* l = log;
            // The task is keyed by current, so a new id cancels the running task and starts
            // another. sleepFor yields true after the full second and false when cancelled, and
            // the log records which case happened.
            return Text("Görev").task(current, [l, current]() -> base::Task<void> {
                l->push_back("start " + std::to_string(current));
                bool full = co_await base::sleepFor(base::seconds(1));
                l->push_back((full ? "done " : "cancelled ") + std::to_string(current));
            });
        }
    };
    auto h = host(View(Page(id, shown, log)));
    settle();
    EXPECT_EQ(log, (std::vector<std::string> {"start 1"}));
    // At 0.5 s the first task is still sleeping. Changing the id cancels it and then starts task
    // 2.
    advance(0.5);
    id.set(2);
    advance(0.1);
    EXPECT_EQ(log, (std::vector<std::string> {"start 1", "cancelled 1", "start 2"}));
    // One more second lets task 2's sleep finish.
    advance(1);
    EXPECT_EQ(log.back(), "done 2");
    id.set(3);
    advance(0.1);
    // Removing the view cancels its running task.
    shown.set(false);
    advance(0.1);
    EXPECT_EQ(log.back(), "cancelled 3");
}

TEST_F(StateTest, OnReceiveGetsInAppNotificationsWhileShown)
{
    base::Property<bool> shown {true};
    int received = 0;
    struct Page : Component {
        base::Property<bool>* shown;
        int* received;
        Page(base::Property<bool>& s, int& r)
            : shown(&s)
            , received(&r)
        {
        }
        View body(Context&) const override
        {
            int* r = received;
            return shown->get() ? Text("Dinliyor")
                                      .onReceive(
                                          "app.irvo.test",
                                          [r](const base::Notification& n) {
                                              // Only notifications whose object is an int add to
                                              // the total.
                                              if (auto* v = n.objectAs<int>())
                                                  *r += *v;
                                          })
                                : EmptyView();
        }
    };
    auto h = host(View(Page(shown, received)));
    // post delivers at once, so received is already 4 without a settle.
    base::NotificationCenter::defaultCenter().post("app.irvo.test", 4);
    EXPECT_EQ(received, 4);
    shown.set(false);
    settle();
    // Once the view is gone, the same post reaches no handler.
    base::NotificationCenter::defaultCenter().post("app.irvo.test", 4);
    EXPECT_EQ(received, 4);
}

TEST_F(StateTest, ForEachKeepsStateWithItsItemWhenRowsMove)
{
    base::Property<std::vector<std::string>> items {std::vector<std::string> {"Müzik", "Safari", "Zoom"}};
    struct Page : Component {
        base::Property<std::vector<std::string>>* items;
        explicit Page(base::Property<std::vector<std::string>>& i)
            : items(&i)
        {
        }
        View body(Context&) const override
        {
            // The id function uses each string itself as the key, so an Expander stays with its
            // item when the list is reordered.
            return VStack(Children {ForEach(
                items->get(), [](const std::string& s) { return s; },
                [](const std::string& s) { return View(Expander(s)); })});
        }
    };
    auto h = host(View(Page(items)), {400, 400});
    h->find(Query::text("Zoom")).tap();
    settle();
    ASSERT_TRUE(h->find(Query::text("İçerik 1")));
    items.set({"Zoom", "Müzik"});
    settle();
    // Zoom moved to the top and kept its open state; Safari is gone.
    auto texts = h->root().texts();
    EXPECT_EQ(texts, (std::vector<std::string> {"Zoom", "İçerik 1", "Müzik"}));
}

TEST_F(StateTest, TimelineRebuildsOnItsSchedule)
{
    int ticks = 0;
    auto h = host(TimelineView(TimelineSchedule::periodic(0.5), [&](const TimelineContext& t) {
        ++ticks;
        return Text(std::to_string(base::toSeconds(t.uptime)));
    }));
    // The first build counts as one tick.
    EXPECT_EQ(ticks, 1);
    advance(2.0);
    // The first build plus four rebuilds at 0.5-second steps over 2 seconds gives 5.
    EXPECT_EQ(ticks, 5);
    // Hiding the host stops the schedule, so the count stays at 5.
    h->setVisible(false);
    advance(2.0);
    EXPECT_EQ(ticks, 5);
}

TEST_F(StateTest, ATimelinePausesAndResumesWithItsSchedule)
{
    base::Property<bool> paused {false};
    int ticks = 0;
    struct Ticking : Component {
        base::Property<bool>* paused;
        int* ticks;
        View body(Context&) const override
        {
            // paused is read in the body, so changing it rebuilds the view with a new schedule.
            return TimelineView(TimelineSchedule::animation(0.1, paused->get()), [t = ticks](const TimelineContext&) {
                ++*t;
                return Text("tik");
            });
        }
    };
    // Ticking has no constructor, so its pointers are set before it is hosted.
    Ticking view;
    view.paused = &paused;
    view.ticks = &ticks;
    auto h = host(view);
    advance(1.0);
    // Ten ticks at 0.1-second steps over 1 second, plus the first build, gives 11.
    EXPECT_EQ(ticks, 11);
    EXPECT_TRUE(h->isAnimating());

    paused = true;
    // settle applies the rebuild with the paused schedule before the count is taken.
    settle();
    const int atPause = ticks;
    advance(1.0);
    EXPECT_EQ(ticks, atPause) << "no frames while paused";
    EXPECT_FALSE(h->isAnimating());

    paused = false;
    settle();
    advance(1.0);
    EXPECT_GE(ticks, atPause + 10);
}
