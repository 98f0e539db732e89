import type { TranslationKey } from '../i18n';
import { contract, type AppErrorCode } from '../shell/contract';

/** The codes of the native side's errors, in their declared order. */
const knownErrorCodes = Object.keys(contract.errors) as readonly AppErrorCode[];

/** An error of the native side as the page receives it. */
export interface AppError {
  code: AppErrorCode;
  path?: unknown;
  fileName?: unknown;
  detail?: unknown;
}

const codes: ReadonlySet<string> = new Set(knownErrorCodes);

export function isAppError(value: unknown): value is AppError {
  if (typeof value !== 'object' || value === null || !('code' in value)) return false;
  const { code } = value;
  return typeof code === 'string' && codes.has(code);
}

export type Translate = (key: TranslationKey, values?: Record<string, string | number>) => string;

// The placeholders an error message may hold; each is filled only from a text member of the
// error, so a missing member leaves its placeholder visible rather than inventing a value.
const errorFields = ['path', 'fileName', 'detail'] as const;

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
    const values: Record<string, string> = {};
    for (const field of errorFields) {
      const member = value[field];
      if (typeof member === 'string') values[field] = member;
    }
    return t(`errors.${value.code}`, values);
  }
  return t('errors.unknown', { detail: detailOf(value) });
}
