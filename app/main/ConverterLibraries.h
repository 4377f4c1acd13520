// The converter libraries and the services the program creates through the registry store.
//
// Each converter library has a stored copy (the program's modules folder) and a working copy
// (the user's data folder, "Dravemont/Temp"). At start the stored copy is copied over the
// working copy and the working copy registers itself; at exit the working copy goes and the
// stored copy registers itself again. The outside services are registered in place from the
// modules folder, as the installer step does.
#pragma once

#include <array>
#include <string>
#include <vector>

inline constexpr int kConverterLibraryCount = 4;
using TConverterLibraryPaths = std::array<std::string, kConverterLibraryCount>;

// The modules folder: $FOLIOPORT_MODULES when set, else "../modules" beside the program.
std::string ProgramModulesFolder();
// The working folder: the local application-data folder + "/Dravemont/Temp" (created).
std::string ConverterWorkingFolder();

// Fills both path arrays in table order (FictionBook, HTML, ODT, TXT) and answers the working
// folder when `workingFolder`, else the stored folder.
std::string BuildConverterLibraryPaths(TConverterLibraryPaths& stored,
                                       TConverterLibraryPaths& working, bool workingFolder);

// Loads a module and runs its DllRegisterServer; S_OK (0) when it registered.
long RegisterServerModule(const std::string& path);

// Start-up and exit of the converter libraries.
void RegisterConverterLibraries();
void RestoreConverterLibraries();

// Registers every other server module of the modules folder in place; answers the modules
// that did not register.
std::vector<std::string> RegisterServiceModules();
