import { useMemo, useRef, useState } from 'react';
import { createApiKeyWriter } from './apiKeyStore';

/** The account's API key as the page holds it. */
export interface ApiKey {
  /** The Settings field's text, exactly as typed. */
  fieldText: string;
  /**
   * The key as the rest of the page uses it: the field's text trimmed. Every command
   * receives it and every blank test sees it, so a key pasted with a trailing blank works
   * everywhere or nowhere.
   */
  key: string;
  /** The key at this moment, for dropping answers asked for with an older key. */
  current(): string;
  /** The Settings field's change handler. */
  change(text: string): void;
}

export function useApiKey(storedKey: string): ApiKey {
  const [fieldText, setFieldText] = useState(storedKey);
  const latest = useRef(storedKey.trim());
  const key = fieldText.trim();

  const operations = useMemo(() => {
    const write = createApiKeyWriter();
    return {
      current: () => latest.current,
      change: (text: string) => {
        setFieldText(text);
        const trimmed = text.trim();
        if (trimmed === latest.current) return;
        latest.current = trimmed;
        write(trimmed);
      },
    };
  }, []);

  return { fieldText, key, ...operations };
}
