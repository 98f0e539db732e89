import type { Translate } from '../i18n';
import { contract, type AppErrorCode } from './contract';

/** The codes of the native side's errors, in their declared order. */
const knownErrorCodes = Object.keys(contract.errors) as readonly AppErrorCode[];

/** The text fields an error of the native side may carry. */
type ErrorField = (typeof contract.errors)[AppErrorCode][number];

/** An error of the native side as the page receives it: a known code, and its text fields. */
export type AppError = { code: AppErrorCode } & { [F in ErrorField]?: unknown };

/** An error held for an area's error line; the wrapper keeps any value, a falsy one included. */
export interface Failure {
  readonly error: unknown;
}

const codes: ReadonlySet<string> = new Set(knownErrorCodes);

export function isAppError(value: unknown): value is AppError {
  if (typeof value !== 'object' || value === null || !('code' in value)) return false;
  const { code } = value;
  return typeof code === 'string' && codes.has(code);
}

function detailOf(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === 'string') return value;
  try {
    const json = JSON.stringify(value);
    if (json !== undefined) return json;
  } catch {
    // A cyclic structure (or a big integer) has no JSON text: fall through to String.
  }
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

/** The message of any error value, in the language of `t`. Never fails. */
export function formatError(t: Translate, value: unknown): string {
  if (isAppError(value)) {
    // The placeholders are the fields its code carries, each filled only from a text member,
    // so a missing member leaves its placeholder visible rather than inventing a value.
    const values: Record<string, string> = {};
    for (const field of contract.errors[value.code]) {
      const member = value[field];
      if (typeof member === 'string') values[field] = member;
    }
    return t(`errors.${value.code}`, values);
  }
  return t('errors.unknown', { detail: detailOf(value) });
}
