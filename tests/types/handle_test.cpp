// Handle on the built library: the data word, ToString, and IntHandle by host
// version; and every accessor given a nil instance.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "types_test_support.h"
#include "vok/host/invoke.h"

namespace vok::test {
namespace {

using host::HostConfig;
using host::Value;
using host::ValueKind;

struct OffsetCase {
    const char *label;
    double version;
    bool offersVersion;
    int32_t offset;
};

class IntHandleByVersion : public TypesTest, public ::testing::WithParamInterface<OffsetCase> {};

// IntHandle is the handle plus the offset the host version implies.
TEST_P(IntHandleByVersion, IsTheHandlePlusObjectDataOffset) {
    const OffsetCase c = GetParam();
    HostConfig config;
    config.version = c.version;
    config.offersGetRBVersion = c.offersVersion;
    StartHost(config, {"VokTypes"});
    VokObject h = H().Construct("Handle", {Value::Int(7)});
    int32_t intHandle = Int(h, "IntHandle");
    if (sizeof(void *) == 4) {
        EXPECT_EQ(static_cast<uint32_t>(intHandle) -
                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)),
                  static_cast<uint32_t>(c.offset));
        EXPECT_EQ(Words(AddressFromInteger(intHandle), 1), (std::vector<int32_t>{7}));
    } else {
        // Documented: the address where it fits in 32 bits, else 0.
        EXPECT_EQ(intHandle, ExpectedAddressInteger(reinterpret_cast<uint8_t *>(h) + c.offset));
    }
    H().Release(h);
}

INSTANTIATE_TEST_SUITE_P(Hosts, IntHandleByVersion,
                         ::testing::Values(OffsetCase{"V4_0", 4.0, true, 24},
                                           OffsetCase{"V5_0", 5.0, true, 24},
                                           OffsetCase{"V5_2", 5.2, true, 28},
                                           OffsetCase{"V5_5", 5.5, true, 24},
                                           OffsetCase{"V6_0", 6.0, true, 24},
                                           OffsetCase{"NoVersionService", 0.0, false, 24}),
                         [](const auto &info) { return std::string(info.param.label); });

class HandleValue : public TypesTest, public ::testing::WithParamInterface<int32_t> {};

// The value a Handle is made from is kept in its data word and read back
// by ToString as the decimal Integer.
TEST_P(HandleValue, IsKeptAndShownByToString) {
    StartHost({"VokTypes"});
    const int32_t value = GetParam();
    VokObject h = H().Construct("Handle", {Value::Int(value)});
    EXPECT_EQ(DataWords(h, 1), (std::vector<int32_t>{value}));
    VokString text = Obj(h, "ToString");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(H().KindOf(text), "String");
    EXPECT_EQ(H().RefCount(text), 1);
    EXPECT_EQ(H().StringBytes(text), std::to_string(value));
    H().Release(text);
    H().Release(h);
}

INSTANTIATE_TEST_SUITE_P(Values, HandleValue, ::testing::Values(7, 0, -1, INT_MAX, INT_MIN));

TEST_F(TypesTest, ToStringUsesTheBuildStringLookedUpAtRegistration) {
    StartHost({"VokTypes"});
    EXPECT_EQ(H().LookupCount("REALBuildString"), 1);
    VokObject h = H().Construct("Handle", {Value::Int(12)});
    for (int k = 0; k < 3; ++k) H().Release(Obj(h, "ToString"));
    EXPECT_EQ(H().LookupCount("REALBuildString"), 1);
    H().Release(h);
}

TEST_F(TypesTest, ToStringWithoutREALBuildStringIsNil) {
    HostConfig config;
    config.missingServices = {"REALBuildString"};
    StartHost(config, {"VokTypes"});
    VokObject h = H().Construct("Handle", {Value::Int(7)});
    size_t objects = H().LiveObjectCount();
    EXPECT_EQ(Obj(h, "ToString"), nullptr);
    EXPECT_EQ(H().LiveObjectCount(), objects);
    H().Release(h);
}

// The host never should, but an entry point given nil must not touch memory:
// getters read 0 or nil, setters and constructors write nothing.
TEST_F(TypesTest, AccessorsGivenNilReadZeroAndWriteNothing) {
    StartHost({"VokTypes"});
    size_t objects = H().LiveObjectCount();
    for (const char *name : {"Point", "Rect", "Handle"}) {
        const host::RegisteredClass *c = H().FindClass(name);
        ASSERT_NE(c, nullptr);
        for (const auto &p : c->properties) {
            SCOPED_TRACE(std::string(name) + "." + p.name);
            ValueKind kind = host::KindOfType(p.type);
            Value got = host::InvokeEntry(p.definition->getter,
                                          {Value::Object(nullptr), Value::Int(0)}, kind);
            EXPECT_EQ(got.integer, 0);
            EXPECT_EQ(got.object, nullptr);
            if (p.definition->setter != nullptr)
                host::InvokeEntry(p.definition->setter,
                                  {Value::Object(nullptr), Value::Int(0), Value::Int(5)},
                                  ValueKind::Nothing);
        }
        for (const auto &m : c->methods) {
            std::vector<Value> arguments{Value::Object(nullptr)};
            arguments.resize(1 + m.declaration.parameters.size(), Value::Int(1));
            host::InvokeEntry(m.function, arguments, ValueKind::Nothing);
        }
    }
    EXPECT_EQ(H().LiveObjectCount(), objects);
}

}  // namespace
}  // namespace vok::test

namespace vok::test {
namespace {

// IntHandle uses the version's fixed offset, IntPtr the class's own dataOffset:
// a host that places class data elsewhere tells them apart.
TEST_F(TypesTest, IntHandleIgnoresTheClassDataOffsetThatIntPtrUses) {
    host::HostConfig config;
    config.version = 5.2;
    config.classDataOffset = 40;
    StartHost(config, {"VokTypes"});
    VokObject h = H().Construct("Handle", {host::Value::Int(7)});
    VokObject p = H().Construct("Point", {host::Value::Int(3), host::Value::Int(4)});
    EXPECT_EQ(Int(h, "IntHandle"), ExpectedAddressInteger(reinterpret_cast<uint8_t *>(h) + 28));
    EXPECT_EQ(Int(p, "IntPtr"), ExpectedAddressInteger(reinterpret_cast<uint8_t *>(p) + 40));
    EXPECT_EQ(H().InstanceData(p) - reinterpret_cast<uint8_t *>(p), 40);
    // Objects of this host live at 32-bit addresses, as in the 32-bit host.
    EXPECT_NE(Int(p, "IntPtr"), 0);
    EXPECT_EQ(Words(AddressFromInteger(Int(p, "IntPtr")), 2), (std::vector<int32_t>{3, 4}));
    H().Release(p);
    H().Release(h);
}

}  // namespace
}  // namespace vok::test
