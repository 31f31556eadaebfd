// Test support for the device attributes and the settings bridge: a per-PDEV object whose device
// model answers from tables the test fills in (DDM values and texts, description keywords, current
// options, constraint macros) and counts the description's keyword reads, a zero-filled render
// record pointing back at it, and defaults of the test's own in place of the sample model's.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/settings/devmode/tests/scripted_ddm_mgr.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"

namespace qv::test {

class AttributeModel : public Qvpf::test::CScriptedDdmMgr {
 public:
  std::map<DWORD, LONG> values;
  std::map<DWORD, std::u16string> texts;
  std::set<DWORD> refusedIds;
  std::map<std::string, std::vector<std::string>> macros;
  int keywordReads = 0;

  HRESULT DdmGetValue(DEVMODEW*, DWORD, DWORD id, LONG* value) override {
    auto it = values.find(id);
    if (it == values.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT DdmSetValue(DEVMODEW*, DWORD, DWORD id, LONG value) override {
    if (refusedIds.count(id)) return E_FAIL;
    values[id] = value;
    return S_OK;
  }
  HRESULT DdmGetStringRef(DEVMODEW*, DWORD, DWORD id, LPCWSTR* text) override {
    auto it = texts.find(id);
    if (it == texts.end()) return E_FAIL;
    *text = it->second.c_str();
    return S_OK;
  }
  HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) override {
    ++keywordReads;
    return CScriptedDdmMgr::GetDeviceAttributeText(attribute, text);
  }
  bool QueryDeviceMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
    auto it = macros.find(macro);
    if (it == macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
};

class ScriptedPdev : public Qvpf::COemPDEVUni {
 public:
  ScriptedPdev() : COemPDEVUni(JobBlockServices()) {}
  Qvpf::CDeviceModelMgrDdm* GetDeviceModel() override { return withModel ? &model : nullptr; }
  AttributeModel model;
  bool withModel = true;
};

class RenderAttributeTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    defaults_ = NewAttributeDefaults("Test Model");
    SetAttributeDefaults(&defaults_);
    ResetRecord();
    ASSERT_NE(record_, nullptr);
  }
  // A fresh record in place of the current one, which is freed with what it holds.
  void ResetRecord() {
    record_.reset(NewRenderPdev(&pdev_));
    if (record_) record_->qntVersion = 2;
    pdev_.renderPdev = record_.get();
  }
  void TearDown() override {
    SetAttributeDefaults(nullptr);
    pdev_.renderPdev = nullptr;
    record_.reset();  // with what it holds, while the machine is still open
    MachineTest::TearDown();
  }

 public:
  // Public for the setup steps of case tables.
  void Default(WORD id, DWORD value) { ASSERT_TRUE(SetDefaultAttributeValue(defaults_, id, value, 2)) << id; }
  AttributeModel& Model() { return pdev_.model; }
  RenderPdev* Record() { return record_.get(); }

  AttributeDefaults defaults_;
  ScriptedPdev pdev_;
  RenderPdevHolder record_;
};

}  // namespace qv::test
