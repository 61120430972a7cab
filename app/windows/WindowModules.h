#pragma once
// The data modules the windows work with, by the names the windows know
// them by. The program's module set owns them and hands this down to the
// main window, which hands it on to the windows it opens.

namespace app {

class TdmGeraArqXML;
class Tdm;
class Tdm_Config;
class TDMImg;

struct ModulosDasJanelas {
  Tdm* dm = nullptr;                             // connections and the client row
  TdmGeraArqXML* dmGeraArqXML = nullptr;          // the generation window's
  Tdm_Config* dm_Config = nullptr;               // the configuration window's
  TDMImg* DMImg = nullptr;                       // the pictures
};

}  // namespace app
