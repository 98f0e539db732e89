import { translate } from '../i18n';
import { formatError } from '../shell/errors';
import { breakableValues } from './breakableName';

interface ErrorLineProps {
  /** Whether the area holds an error; any value, undefined included, can be one. */
  shown: boolean;
  error: unknown;
}

/** An area's error line: its error value's message, as plain text, its names breaking as names do. */
export function ErrorLine({ shown, error }: ErrorLineProps) {
  return shown ? <p className="error">{breakableValues(formatError(translate, error))}</p> : null;
}
