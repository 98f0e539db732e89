import { ErrorLine } from '../frame/ErrorLine';
import type { ActionMessage as Message } from './settingsModel';

/** The one line under a short action of a dialog: its error, or its success text. */
export function ActionMessage({ message, success }: { message: Message; success: string }) {
  if (message?.kind === 'error') return <ErrorLine shown error={message.error} />;
  return message?.kind === 'success' ? <p className="hint">{success}</p> : null;
}
