#include "platform/component_runtime.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr CLSID kTestClass = {0x5A1E0001, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kCounterInterface = {0x5A1E0002, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

int g_live_objects = 0;

struct ICounter : IUnknown {
  virtual int Next() = 0;
};

class Counter final : public ICounter {
 public:
  Counter() { ++g_live_objects; }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == kCounterInterface) {
      *object = static_cast<ICounter*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return count_.AddRef(); }
  ULONG Release() override {
    ULONG left = count_.Release();
    if (left == 0) delete this;
    return left;
  }
  int Next() override { return ++value_; }

 private:
  ~Counter() { --g_live_objects; }
  platform::RefCount count_;
  int value_ = 0;
};

class ComponentRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library's start-up may already have initialised this thread: S_OK or S_FALSE.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
  }
  void TearDown() override {
    CoRevokeClassObject(cookie_);
    CoUninitialize();
  }
  platform::StaticClassFactory<Counter> factory_;
  DWORD cookie_ = 0;
};

TEST_F(ComponentRuntimeTest, CreatesObjectsThatCountTheirReferences) {
  ICounter* counter = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kCounterInterface,
                             reinterpret_cast<void**>(&counter)),
            S_OK);
  EXPECT_EQ(g_live_objects, 1);
  EXPECT_EQ(counter->Next(), 1);
  EXPECT_EQ(counter->AddRef(), 2u);
  EXPECT_EQ(counter->Release(), 1u);
  EXPECT_EQ(counter->Release(), 0u);
  EXPECT_EQ(g_live_objects, 0);
}

TEST_F(ComponentRuntimeTest, ReportsWhatItCannotDo) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(g_live_objects, 0);  // the refused object was not kept
  EXPECT_EQ(CoCreateInstance(kCounterInterface, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, 0x4 /* a local server */, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  IUnknown* outer = reinterpret_cast<IUnknown*>(&factory_);
  EXPECT_EQ(CoCreateInstance(kTestClass, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(CoRevokeClassObject(0xFFFF), E_INVALIDARG);
}

TEST_F(ComponentRuntimeTest, EachThreadInitialisesItself) {
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // already, from SetUp
  CoUninitialize();
  HRESULT before = S_OK, first = E_FAIL, second = E_FAIL, after = E_FAIL, uninitialised = S_OK;
  std::thread other([&] {
    void* object = nullptr;
    before = CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
    first = CoInitialize(nullptr);
    second = CoInitialize(nullptr);
    after = CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
    if (object) static_cast<IUnknown*>(object)->Release();
    CoUninitialize();
    CoUninitialize();
    uninitialised = CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
  });
  other.join();
  EXPECT_EQ(before, CO_E_NOTINITIALIZED);
  EXPECT_EQ(first, S_OK);
  EXPECT_EQ(second, S_FALSE);
  EXPECT_EQ(after, S_OK);
  EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);  // as many uninitialisations as initialisations
}

TEST_F(ComponentRuntimeTest, RevokedClassesCannotBeCreated) {
  ASSERT_EQ(CoRevokeClassObject(cookie_), S_OK);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoRevokeClassObject(cookie_), E_INVALIDARG);
  ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
}

}  // namespace
