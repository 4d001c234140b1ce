/*
 * Checks that disk images built from a directory tree attach read-only at a mount point through
 * hdiutil, can be copied out with ditto, and detach again, and that bad or escaping images are
 * refused. It also checks that bundles signed by the code signing support validate against a
 * requirement only when every item, including nested code, is exactly as signed. The image tests
 * share one temporary root that holds the mount directory and the image file. Each image test runs
 * in a fixed order: make the image bytes, write them to the image path, attach, inspect, then
 * detach.
 */
#include "sim/SimDiskImages.h"
#include "sim/SimCodeSigning.h"
#include "support/AppBundles.h"
#include "support/MacFixture.h"
#include "support/TempHome.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace irvo {

namespace {

    namespace fs = std::filesystem;

    // Members are initialized in declaration order, so root must stay first: mount and image are
    // built from root.path() and would read an uninitialized TempHome if it moved below them.
    struct SimDiskImagesTest : ::testing::Test {
        test::TempHome root;
        sim::SimDiskImages images;
        fs::path mount = root.path() / "mount";
        fs::path image = root.path() / "Irvo.dmg";

        // The mount directory is created empty up front, because attach refuses a mount point that
        // already holds anything (see the last check of the refusal test).
        SimDiskImagesTest() { fs::create_directory(mount); }
        // Returns hdiutil's exit status, so 0 means the image is now mounted at mount and any
        // other value means it was refused.
        int attach()
        {
            return images.hdiutil(
                {"attach", image.string(), "-nobrowse", "-readonly", "-noautoopen", "-mountpoint", mount.string()});
        }
    };

    TEST_F(SimDiskImagesTest, AttachesAnImageReadOnlyAndDetachesIt)
    {
        const auto source = root.path() / "source";
        test::writeFile(source / "Irvo.app/Contents/Info.plist", "plist");
        fs::create_symlink("Contents/Info.plist", source / "Irvo.app/Info");
        // The source holds a regular file and a relative symlink, so the round trip covers both
        // item kinds; on failure the error message is printed before the test stops.
        auto bytes = sim::SimDiskImages::make(source);
        ASSERT_TRUE(bytes) << bytes.error().message;
        test::writeFile(image, *bytes);

        ASSERT_EQ(attach(), 0);
        EXPECT_EQ(test::readFile(mount / "Irvo.app/Contents/Info.plist"), "plist");
        // The link must come back as a link with its original relative target, not as a copy of
        // the file it points to.
        EXPECT_EQ(fs::read_symlink(mount / "Irvo.app/Info"), "Contents/Info.plist");
        const auto perms = fs::status(mount / "Irvo.app/Contents/Info.plist").permissions();
        // Attaching with -readonly must clear the owner write bit on mounted files.
        EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none);
        // mounted() maps each mount point to the image attached there.
        EXPECT_EQ(images.mounted().at(mount), image);
        EXPECT_NE(attach(), 0) << "the mount point is in use";

        // ditto copies out a tree the caller may change.
        ASSERT_EQ(sim::SimDiskImages::ditto({(mount / "Irvo.app").string(), (root.path() / "Copy.app").string()}), 0);
        EXPECT_EQ(test::readFile(root.path() / "Copy.app/Contents/Info.plist"), "plist");
        // Unlike the mounted original, the copy must be writable by its owner.
        EXPECT_NE(
            fs::status(root.path() / "Copy.app/Contents/Info.plist").permissions() & fs::perms::owner_write,
            fs::perms::none);
        EXPECT_NE(sim::SimDiskImages::ditto({(mount / "None.app").string(), (root.path() / "x").string()}), 0);

        EXPECT_EQ(images.hdiutil({"detach", mount.string(), "-force"}), 0);
        // Detaching empties the mount directory but leaves the directory itself in place.
        EXPECT_TRUE(fs::is_empty(mount));
        EXPECT_TRUE(images.mounted().empty());
        EXPECT_NE(images.hdiutil({"detach", mount.string(), "-force"}), 0) << "nothing is attached any more";
    }

    // An image that is no archive, or whose items would land outside the
    // mount point, is refused and leaves nothing behind.
    TEST_F(SimDiskImagesTest, RefusesBrokenImagesAndItemsOutsideTheMountPoint)
    {
        // Builds an in-memory pax tar holding one 4-byte regular file under the given path; the
        // write callback appends each chunk to the string passed as user data and reports the full
        // chunk as written.
        auto tarWith = [](const std::string& name) {
            std::string bytes;
            archive* a = archive_write_new();
            archive_write_set_format_pax_restricted(a);
            archive_write_open(
                a, &bytes, nullptr,
                [](archive*, void* user, const void* data, size_t n) -> la_ssize_t {
                    static_cast<std::string*>(user)->append(static_cast<const char*>(data), n);
                    return la_ssize_t(n);
                },
                nullptr);
            archive_entry* e = archive_entry_new();
            archive_entry_set_pathname(e, name.c_str());
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, 4);
            archive_write_header(a, e);
            archive_write_data(a, "evil", 4);
            archive_entry_free(e);
            archive_write_close(a);
            archive_write_free(a);
            return bytes;
        };
        // Three bad images: 4096 bytes of 'x' that are no archive, an entry climbing out with
        // "..", and an entry with an absolute path. Each must fail to attach, leave the mount
        // empty, write nothing beside it, and record no mount.
        for (const std::string& bytes : {std::string(4096, 'x'), tarWith("../escaped"), tarWith("/tmp/irvo-escaped")}) {
            test::writeFile(image, bytes);
            EXPECT_NE(attach(), 0);
            EXPECT_TRUE(fs::is_empty(mount));
            EXPECT_FALSE(fs::exists(root.path() / "escaped"));
            EXPECT_TRUE(images.mounted().empty());
        }
        EXPECT_FALSE(fs::exists("/tmp/irvo-escaped"));

        // The image itself is valid, built from the mount directory that now holds "busy"; the
        // attach fails only because the mount point is not empty.
        test::writeFile(mount / "busy", "x");
        test::writeFile(image, *sim::SimDiskImages::make(root.path() / "mount"));
        EXPECT_NE(attach(), 0) << "a mount point that is not empty";
    }

    // Two separate keys, so a bundle can be signed correctly by team or wrongly by other.
    struct SimCodeSigningTest : test::MacFixture {
        test::SigningKey team, other;
        fs::path bundle = home.path() / "Applications/Irvo.app";
    };

    // The requirement holds only for the same identifier and key, with every
    // item, nested code included, exactly as signed.
    TEST_F(SimCodeSigningTest, ValidatesBundlesAgainstTheRequirement)
    {
        // The expected requirement is built from the identifier and team's public key; a bundle is
        // valid only if it satisfies this value.
        const auto requirement = sim::SimCodeSigning::requirement("app.irvo", team.publicKey);
        const auto helper = bundle / "Contents/Frameworks/Helper.framework";
        struct Case {
            std::string name;
            std::function<void()> change;
            bool valid;
        };
        const std::vector<Case> cases {
            {"as signed", [] {}, true},
            {"a changed file", [&] { test::writeFile(bundle / "Contents/MacOS/Irvo", "patched"); }, false},
            {"an added file", [&] { test::writeFile(bundle / "Contents/Resources/extra", "x"); }, false},
            {"a removed file", [&] { fs::remove(bundle / "Contents/Info.plist"); }, false},
            {"a changed link",
             [&] {
                 // Repoints the framework's Current link at "/" while leaving every file
                 // unchanged.
                 fs::remove(helper / "Current");
                 fs::create_directory_symlink("/", helper / "Current");
             },
             false},
            {"nested code by another key, outer re-signed",
             [&] {
                 // The outer bundle is re-signed after the helper, so its own seal is current
                 // again; validation must still fail because the nested code carries the other
                 // key.
                 ASSERT_TRUE(sim::SimCodeSigning::sign(helper, "app.irvo.helper", other.secret));
                 ASSERT_TRUE(sim::SimCodeSigning::sign(bundle, "app.irvo", team.secret));
             },
             false},
            {"nested code unsigned, outer re-signed",
             [&] {
                 fs::remove_all(helper / "Contents/_CodeSignature");
                 ASSERT_TRUE(sim::SimCodeSigning::sign(bundle, "app.irvo", team.secret));
             },
             false},
            {"another identifier", [&] { ASSERT_TRUE(sim::SimCodeSigning::sign(bundle, "app.other", team.secret)); },
             false},
            {"unsigned", [&] { fs::remove_all(bundle / "Contents/_CodeSignature"); }, false},
        };
        auto& signing = mac->codeSigning();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Every case starts from a freshly built bundle signed by team, so no change from an
            // earlier case carries over.
            fs::remove_all(bundle);
            test::makeAppBundle(bundle, "app.irvo", "1.6", &team);
            c.change();
            EXPECT_EQ(bool(signing.validate(bundle, requirement)), c.valid);
        }
        // The bundle is rebuilt in place with the other key, without removing the previous one
        // first.
        test::makeAppBundle(bundle, "app.irvo", "1.6", &other);
        EXPECT_FALSE(signing.validate(bundle, requirement)) << "signed by another key";
        EXPECT_FALSE(signing.validate(bundle, "anchor apple"));
    }

    // The running app's requirement comes from its own bundle's signature.
    TEST_F(SimCodeSigningTest, TheRunningAppsRequirementIsItsOwnSignature)
    {
        // designatedRequirement reads the signature of the bundle at this path, so it is empty
        // until the bundle exists.
        mac->application().setBundlePath(bundle.string());
        EXPECT_FALSE(mac->codeSigning().designatedRequirement()) << "not there yet";
        test::makeAppBundle(bundle, "app.irvo", "1.6", &team);
        EXPECT_EQ(
            mac->codeSigning().designatedRequirement().value_or(""),
            sim::SimCodeSigning::requirement("app.irvo", team.publicKey));
    }

} // namespace

} // namespace irvo
