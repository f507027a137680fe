// What the DANFE actions share inside this folder.
#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <functional>

class frmnfe;

namespace danfe::interno {

using dlg::kAtencao;
inline const QString kNaoInstalado = QStringLiteral("Erro! Componente Gerador do PDF não instalado! Contate o suporte!");

// A file step (delete, move, copy, write) that another program may still hold: run again a
// bounded number of times; when it still fails, the error is shown as its number, a blank and
// its description (title "Atenção", the icon given) and false is returned.
bool Passo(const std::function<bool()>& op, const QString& descricao, int icone);

// The XML that File1 of the monitor has selected, as a full path; the first listed one when
// none is selected; "" when File1 lists nothing.
QString XmlSelecionado(frmnfe& w);
// The DANFE PDF beside the listed XML: the folder of File1 + key + "-nfe.pdf".
QString PdfAoLado(frmnfe& w);
// The minute of the clock, to tell when a wait has lasted into the next one.
QString Minuto();
// Asks the command-file monitor for the DANFE PDF of the XML; false (after its message, a
// failed send shown with iconeEnvio) when the path cannot go into a command or the send failed.
// The exchange is the caller's to keep while it waits for the PDF or reads the answer.
std::optional<acbr::Pedido> PedeDanfePdf(const QString& xml, int iconeEnvio);
// The same for any copy: comando is the monitor's command for the XML (nullopt when its path
// could not go into one).
std::optional<acbr::Pedido> PedePdf(const std::optional<QString>& comando, const QString& xml, int iconeEnvio);

}  // namespace danfe::interno
