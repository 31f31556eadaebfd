#include "framework/description/model/device_model_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/model/device_model_gpd_ppd.h"
#include "framework/description/model/device_model_public.h"

namespace {

using Qvpf::CDeviceModel;
using Qvpf::CDeviceModel_Gpd;
using Qvpf::CDeviceModel_GpdPpd;
using Qvpf::CDeviceModel_Ppd;
using Qvpf::CDeviceModel_public;
using Qvpf::CDeviceModelContainer;

// A model that writes down what is done to it.
class RecordingModel : public CDeviceModel {
 public:
  explicit RecordingModel(std::vector<std::string>* log) : log_(log) {}
  ~RecordingModel() override { log_->push_back("deleted"); }
  void SetPrivateDevmode(std::span<BYTE> part) override {
    log_->push_back("private " + std::to_string(part.empty() ? -1 : part[0]));
  }

 private:
  std::vector<std::string>* log_;
};

// Helpers are only stored by the container's models, never called; distinct addresses do.
IPrintCoreHelperUni* FakeUni(int n) { return reinterpret_cast<IPrintCoreHelperUni*>(0x1000 + 0x100 * n); }
IPrintCoreHelperPS* FakePs(int n) { return reinterpret_cast<IPrintCoreHelperPS*>(0x2000 + 0x100 * n); }

IPrintCoreHelper* HelperOf(CDeviceModelContainer& container) {
  auto* core = dynamic_cast<CDeviceModel_GpdPpd*>(container.GetModel(Qvpf::kCoreModelId));
  return core ? core->Helper() : nullptr;
}

TEST(DeviceModelContainerTest, FirstCoreModelStaysAndKeepsItsKind) {
  CDeviceModelContainer container;
  EXPECT_FALSE(container.IsGpd());
  container.AddGpdModel(FakeUni(1));
  ASSERT_NE(dynamic_cast<CDeviceModel_Gpd*>(container.GetModel(1)), nullptr);
  EXPECT_TRUE(container.IsGpd());

  container.AddPpdModel(FakePs(1));
  EXPECT_NE(dynamic_cast<CDeviceModel_Gpd*>(container.GetModel(1)), nullptr);
  EXPECT_TRUE(container.IsGpd());

  // A PScript5 helper does not reach a Unidrv model; a Unidrv one replaces its helper.
  container.UpdatePpdHelper(FakePs(2));
  EXPECT_EQ(HelperOf(container), FakeUni(1));
  container.UpdateGpdHelper(FakeUni(2));
  EXPECT_EQ(HelperOf(container), FakeUni(2));

  container.Clear();
  EXPECT_EQ(container.GetModel(1), nullptr);
  container.UpdatePpdHelper(FakePs(3));
  ASSERT_NE(dynamic_cast<CDeviceModel_Ppd*>(container.GetModel(1)), nullptr);
  EXPECT_FALSE(container.IsGpd());
  EXPECT_EQ(HelperOf(container), FakePs(3));
  container.UpdateGpdHelper(FakeUni(3));
  EXPECT_EQ(HelperOf(container), FakePs(3));
}

TEST(DeviceModelContainerTest, PublicModelFollowsTheDevmodeItIsGiven) {
  CDeviceModelContainer container;
  DEVMODEW first = {};
  DEVMODEW second = {};
  container.UpdatePublicDevmode(&first);
  auto* model = dynamic_cast<CDeviceModel_public*>(container.GetModel(Qvpf::kPublicModelId));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->Devmode(), &first);
  container.AddPublicModel(&second);
  EXPECT_EQ(container.GetModel(Qvpf::kPublicModelId), model);
  EXPECT_EQ(model->Devmode(), &first);
  container.UpdatePublicDevmode(&second);
  EXPECT_EQ(container.GetModel(Qvpf::kPublicModelId), model);
  EXPECT_EQ(model->Devmode(), &second);
}

TEST(DeviceModelContainerTest, PlugInModelComesFromTheFactoryAndGetsEachPrivatePart) {
  std::vector<std::string> log;
  int made = 0;
  BYTE part1 = 1, part2 = 2, part3 = 3;
  {
    CDeviceModelContainer container;
    container.AddPlugInModel(nullptr, {&part1, 1}, nullptr);
    EXPECT_EQ(container.GetModel(Qvpf::kPlugInModelId), nullptr) << "no factory, no model";
    container.UpdatePrivateDevmode({&part1, 1});
    EXPECT_TRUE(log.empty());

    container.SetPlugInModelFactory([&](CDeviceDescription_PlugIn*, std::span<BYTE>, HANDLE) -> CDeviceModel* {
      ++made;
      return new RecordingModel(&log);
    });
    container.AddPlugInModel(nullptr, {&part1, 1}, nullptr);
    container.AddPlugInModel(nullptr, {&part2, 1}, nullptr);
    container.UpdatePrivateDevmode({&part3, 1});
    EXPECT_EQ(made, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"private 1", "private 2", "private 3"}));

    RecordingModel spare(&log);
    EXPECT_FALSE(container.AddModel(Qvpf::kPlugInModelId, &spare)) << "the id is taken; the caller keeps it";
    EXPECT_TRUE(container.AddModel(7, new RecordingModel(&log)));
    log.clear();
  }
  // Destroying the container deleted its two models; the spare went with its scope.
  EXPECT_EQ(log, (std::vector<std::string>{"deleted", "deleted", "deleted"}));
}

}  // namespace
