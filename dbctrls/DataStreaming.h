// The data layer's classes and the data-aware controls as the form reader
// knows them.
#pragma once

// Registers TTable and TDataSource with the form reader.
void RegisterDataClasses();
// Registers TDBGrid and TDBNavigator with the form reader.
void RegisterDbControlClasses();
