// Loading of the settings files into the shared values, and the paths built from them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace settings {

// The program folder: $NORDELIX_PROGRAM_DIR when set, else the executable's folder. Ends in '/'.
QString ProgramFolder();

// A settings file of a folder, found without regard to the case of its name.
QString PathIn(const QString& folder, const QString& name);
std::optional<QStringList> Lines(const QString& folder, const QString& name);
std::optional<QString> FirstLine(const QString& folder, const QString& name);
std::optional<QString> LastLine(const QString& folder, const QString& name);

// A folder value as the settings files hold it ("C:\\x\\" or "/x"), as a folder ending in '/'.
QString AsFolder(const QString& value);

// The data folder the first line of rede.tvn in pastaPrograma names; nullopt when the file is
// missing or empty.
std::optional<QString> PastaDadosDaRede(const QString& pastaPrograma);
// The folders of the installation whose program folder is pastaPrograma: that folder and the
// data folder rede.tvn names.
QStringList PastasDaInstalacao(const QString& pastaPrograma);
// Reads rede.tvn into Var.PastaDados. False when the file is missing or empty.
bool CarregaPastaDados();

// Reads every start-up settings file into Var (the data folder must be known).
void CarregaConfiguracoes();

// Reads the issuer company row into Var.CnpjEmitente / Var.CrtEmitente and returns the main
// window's title. A missing row or table gives empty values.
QString CarregaEmpresa();

// The main window's title from the company's trade name, phone and tax regime.
QString TituloPrincipal(const QString& nmfant, const QString& fone, const QString& crt);

// The banner of the environment setting.
QString BannerAmbiente(const QString& ambiente);

// dados.mdb of the data folder.
QString CaminhoDados();

}  // namespace settings
