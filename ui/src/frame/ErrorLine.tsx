import { translate } from '../i18n';
import { formatError } from '../shell/errors';

interface ErrorLineProps {
  /** Whether the area holds an error; any value, undefined included, can be one. */
  shown: boolean;
  error: unknown;
}

/** An area's error line: its error value's message, as plain text. */
export function ErrorLine({ shown, error }: ErrorLineProps) {
  return shown ? <p className="error">{formatError(translate, error)}</p> : null;
}
