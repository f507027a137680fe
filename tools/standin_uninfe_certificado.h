// The signing monitor's answer to the certificate query of the invoice window: the end of the
// certificate's validity, as a "dValFin|" line.
#pragma once

#include "standin_uninfe.h"

#include <QDateTime>

namespace standin {

// Answers "uninfe-cons-inf.txt" with "uninfe-ret-cons-inf.txt" giving that validity end.
void RegistraCertificado(StandInUniNfe& monitor, const QDateTime& validoAte);

}  // namespace standin
