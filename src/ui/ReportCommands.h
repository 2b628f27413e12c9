#pragma once

class CTarvolendApp;
class ListTable;
class Prompter;

// "Generate have/miss report": TLreport.txt in the DOSBox folder with the
// report options of the settings.
void generateAuditReport(const CTarvolendApp &app, const ListTable &zipList, Prompter &prompter);
