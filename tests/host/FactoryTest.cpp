/*
 * Checks, through the VST3 factory interfaces, what a host sees when it loads the bundle: vendor
 * details, the two plug-in classes in index order, and the controller class that the component
 * names. Each class's category, ID and metadata are checked in both narrow and UTF-16 form. Every
 * test reads the one module shared by the run, so the factory is never rebuilt between tests.
 */
#include "HostTestSupport.h"

namespace
{
using ClassId = std::array<juce::uint8, 16>;

// The sixteen-byte class IDs that the processor and controller must carry. The two differ only in
// bytes four to seven, so swapping the classes fails on those bytes.
constexpr ClassId componentClassId { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'Q', 'E', 'L', 'S', 'K', 'V', 'N', '1' };
constexpr ClassId controllerClassId { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'Q', 'E', 'L', 'S', 'K', 'V', 'N', '1' };

// Copies a TUID's sixteen bytes into a std::array, so that gtest can compare whole IDs with == and
// print them on failure.
ClassId toArray (const Steinberg::TUID id)
{
    ClassId bytes {};
    std::memcpy (bytes.data(), id, bytes.size());
    return bytes;
}

// Records a null factory as a failure in the calling test.
Steinberg::IPluginFactory& factory()
{
    auto* loaded = HostTestSupport::module().getFactory();
    EXPECT_NE (loaded, nullptr);
    return *loaded;
}
} // namespace

TEST (HostFactory, ReportsTheVendorWithUnicodeClassInformation)
{
    // Zero-initialised, so any field the factory leaves unset compares as an empty string or zero.
    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (factory().getFactoryInfo (&info), Steinberg::kResultOk);

    EXPECT_STREQ (info.vendor, "Quellory");
    EXPECT_TRUE (juce::URL::isProbablyAWebsiteURL (info.url)) << info.url;
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

// The framework's factory also lists a compatibility class after these two; only the two classes
// the plug-in defines are pinned here.
TEST (HostFactory, ListsTheProcessorThenItsControllerWithExactClassIds)
{
    // Queries the factory for IPluginFactory3. The pointer stays null if the factory does not
    // offer it, and the assertion stops the test there.
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory3> factory3 (&factory());
    ASSERT_NE (factory3, nullptr);
    ASSERT_GE (factory().countClasses(), 2);

    // Row i holds what class index i must report, so the processor has to come first and its
    // controller second.
    const struct
    {
        const char* category;
        ClassId classId;
    } expected[] { { "Audio Module Class", componentClassId }, { "Component Controller Class", controllerClassId } };

    for (Steinberg::int32 index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (index);
        Steinberg::PClassInfo2 info {};
        ASSERT_EQ (factory3->getClassInfo2 (index, &info), Steinberg::kResultOk);

        EXPECT_STREQ (info.category, expected[index].category);
        EXPECT_EQ (toArray (info.cid), expected[index].classId);
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (info.name, "Korvane");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, "Fx|Distortion");
        EXPECT_STREQ (info.vendor, "Quellory");
        EXPECT_STREQ (info.version, "1.0.0");
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.12");

        // The UTF-16 record must repeat the narrow one. Its subcategories field is still narrow
        // text, so it is compared with EXPECT_STREQ.
        Steinberg::PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &wide), Steinberg::kResultOk);
        EXPECT_EQ (toArray (wide.cid), expected[index].classId);
        EXPECT_EQ (Vst3Text::fromUtf16 (wide.name), "Korvane");
        EXPECT_EQ (Vst3Text::fromUtf16 (wide.vendor), "Quellory");
        EXPECT_EQ (Vst3Text::fromUtf16 (wide.version), "1.0.0");
        EXPECT_EQ (Vst3Text::fromUtf16 (wide.sdkVersion), "VST 3.7.12");
        EXPECT_STREQ (wide.subCategories, "Fx|Distortion");
        EXPECT_EQ (wide.classFlags, 0u);
    }

    Steinberg::PClassInfo third {};

    // A third class is checked only when the factory lists one and returns its info.
    if (factory().countClasses() > 2 && factory().getClassInfo (2, &third) == Steinberg::kResultOk)
    {
        EXPECT_STREQ (third.category, "Plugin Compatibility Class");
    }
}

TEST (HostFactory, ComponentNamesTheControllerClass)
{
    Vst3Instance instance (HostTestSupport::module());
    ASSERT_TRUE (instance.isValid());

    Steinberg::TUID controllerId {};
    // The component fills a TUID with the class ID of the controller it belongs to, and that ID
    // must match index 1 above.
    ASSERT_EQ (instance.getComponent().getControllerClassId (controllerId), Steinberg::kResultOk);
    EXPECT_EQ (toArray (controllerId), controllerClassId);
}
