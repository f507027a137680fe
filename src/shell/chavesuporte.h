// The access codes of the support technician, kept only as salted hashes in the program
// folder: the support code that guards the update and backup settings (chavesuporte.ini) and
// the database maintenance code of the purchase entry (chavebase.ini) and the code of the
// product window's support text import (chaveimportatxt.ini). Each is set at
// installation ("Nordelix --definir-chave-suporte", "Nordelix --definir-chave-base"). Without
// its file the support code opens nothing; the maintenance and import codes' files are written with its
// former built-in value at its first use.
#pragma once

#include <QString>

namespace chavesuporte {

inline const QString ArquivoSuporte = QStringLiteral("chavesuporte.ini");
inline const QString ArquivoManutencaoBase = QStringLiteral("chavebase.ini");
// The code that guards the product window's support text import ("--definir-chave-importacao").
inline const QString ArquivoImportaTexto = QStringLiteral("chaveimportatxt.ini");

bool Confere(const QString& pastaPrograma, const QString& resposta, const QString& arquivo = ArquivoSuporte);
bool Define(const QString& pastaPrograma, const QString& chave, const QString& arquivo = ArquivoSuporte);

}  // namespace chavesuporte
